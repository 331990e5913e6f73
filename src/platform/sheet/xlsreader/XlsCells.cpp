#include "platform/sheet/xlsreader/XlsCells.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-utils.h>

#include <functional>
#include <memory>
#include <new>

#include "platform/sheet/SheetReader.h"
#include "platform/sheet/xlsreader/Biff.h"

namespace qlk::sheet::xls {

namespace {

using Kind = SheetError::Kind;

struct Unref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using Owned = std::unique_ptr<T, Unref>;

// The library warns on damaged files through GLib's log; a refusal says what matters.
void QuietLibrary() {
    static const bool quiet = [] {
        gsf_init();
        g_log_set_default_handler([](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
        return true;
    }();
    (void)quiet;
}

std::string Message(GError*& error, const char* otherwise) {
    const std::string message = error && error->message ? error->message : otherwise;
    g_clear_error(&error);
    return message;
}

// The workbook stream of the compound file: "Workbook" (BIFF8), else "Book" (BIFF5), by name
// in any case of letters.
void ReadCompoundFile(GsfInput* file, Channel& channel) {
    GError* error = nullptr;
    const Owned<GsfInfile> compound(gsf_infile_msole_new(file, &error));
    if (!compound)
        throw SheetError(Kind::Damaged, "the compound file cannot be opened: " + Message(error, "no reason given"));
    int workbook = -1, book = -1;
    bool encryptedPackage = false;
    for (int i = 0; i < gsf_infile_num_children(compound.get()); ++i) {
        const char* name = gsf_infile_name_by_index(compound.get(), i);
        if (!name) continue;
        if (g_ascii_strcasecmp(name, "Workbook") == 0 && workbook < 0) workbook = i;
        if (g_ascii_strcasecmp(name, "Book") == 0 && book < 0) book = i;
        encryptedPackage = encryptedPackage || g_ascii_strcasecmp(name, "EncryptedPackage") == 0;
    }
    const int chosen = workbook >= 0 ? workbook : book;
    if (chosen < 0) {
        // An .xlsx workbook saved with a password is a compound file holding the encrypted package.
        if (encryptedPackage) throw SheetError(Kind::Encrypted, "the workbook's package is encrypted");
        throw SheetError(Kind::Unknown, "a compound file without a workbook stream");
    }
    const Owned<GsfInput> stream(gsf_infile_child_by_index(compound.get(), chosen));
    if (!stream || (GSF_IS_INFILE(stream.get()) && gsf_infile_num_children(GSF_INFILE(stream.get())) >= 0))
        throw SheetError(Kind::Damaged, "the workbook stream cannot be opened");
    ReadWorkbookStream(stream.get(), channel);
}

// Reads the file `open` gives into `channel`, ending with the end mark or a refusal.
void Read(const std::function<GsfInput*(GError**)>& open, std::uint64_t heldBytes, Channel& channel) {
    try {
        QuietLibrary();
        GError* error = nullptr;
        const Owned<GsfInput> file(open(&error));
        if (!file)
            throw SheetError(Kind::Unreadable, "the file cannot be opened: " + Message(error, "no reason given"));
        ReadCompoundFile(file.get(), channel);
        channel.Done();
    } catch (const SheetError& e) {
        channel.Refuse(static_cast<std::uint8_t>(e.kind()), e.what(), static_cast<std::uint8_t>(e.limit()), e.bound());
    } catch (const std::bad_alloc&) {
        channel.Refuse(static_cast<std::uint8_t>(Kind::TooLarge), "the .xls reader ran out of its memory",
                       static_cast<std::uint8_t>(SheetError::Limit::HeldBytes), heldBytes);
    } catch (const std::exception& e) {
        channel.Refuse(static_cast<std::uint8_t>(Kind::Damaged), e.what(),
                       static_cast<std::uint8_t>(SheetError::Limit::None), 0);
    }
}

}  // namespace

bool WriteXlsCells(const char* path, std::uint64_t heldBytes, std::FILE* out) {
    Channel channel(heldBytes, out);
    Read([path](GError** error) { return gsf_input_stdio_new(path, error); }, heldBytes, channel);
    return channel.Finish();
}

std::string XlsCellRecords(std::string_view fileBytes, std::uint64_t heldBytes) {
    Channel channel(heldBytes, nullptr);
    Read(
        [fileBytes](GError**) {
            return gsf_input_memory_new(reinterpret_cast<const guint8*>(fileBytes.data()),
                                        static_cast<gsf_off_t>(fileBytes.size()), FALSE);
        },
        heldBytes, channel);
    return channel.Kept();
}

}  // namespace qlk::sheet::xls
