#pragma once
// Template files in the program folder: rept/<id>.rmf, the layout the print engine uses, and
// rept/<id>.rmo, its pristine copy, fetched from the maker's template site as rept/<id>.zip.
#include <map>
#include <optional>
#include <string>

class TIdHTTP;

namespace qlk::shops {

std::string TemplateFolder(const std::string& appDir);
// `extension` ".rmf" or ".rmo".
std::string TemplatePath(const std::string& appDir, const std::string& id, const char* extension);

// Copies `from` to `to` unless `to` exists; true when a copy was made.
bool CopyIfMissing(const std::string& from, const std::string& to);
// Replaces `to` by a copy of `from`; false (nothing changed) when `from` is missing.
bool CopyOver(const std::string& from, const std::string& to);

enum class TemplateDownload { Stored, NotFound, Failed };
// Fetches the template `id` and stores it as its .rmf; the old file stays unless a whole
// reply arrived.
TemplateDownload DownloadTemplate(TIdHTTP& http, const std::string& appDir, const std::string& id);

// A print or preview of template `id` whose .rmf is missing fetches it first, with the busy
// window up for the length of the download; false after telling the user it failed.
bool FetchTemplateForPrint(TIdHTTP& http, const std::string& appDir, const std::string& id);

// The custom-area ids of a refresh reply by standard-template number; nothing when the reply
// is no JSON object of texts and numbers.
std::optional<std::map<std::string, std::string>> ParseCustomAreas(const std::string& reply);
// The server's own words when a refresh reply is a refusal ({"error_response":{…}}); nothing for
// any other reply.
std::optional<std::string> CustomAreaRefusal(const std::string& reply);

}  // namespace qlk::shops
