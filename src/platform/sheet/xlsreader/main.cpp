// qlkxls FILE HELD_BYTES: the .xls reader, run by the program as a child process with bounded
// memory and time, so a fault in reading a crafted file ends this process only.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/os/AddressSanitizer.h"
#include "platform/sheet/XlsChannel.h"
#include "platform/sheet/xlsreader/XlsCells.h"

#ifdef QLK_ADDRESS_SANITIZER
#include <sanitizer/common_interface_defs.h>

// A finding of the sanitizers ends the reader with a code of its own, whatever their options
// say, so the program that started it knows (XlsChannel.h); gcc's separate UndefinedBehavior
// runtime takes the code from its default options.
extern "C" const char* __ubsan_default_options() { return "exitcode=86"; }
static_assert(qlk::sheet::xls::kSanitizerExitCode == 86);
#endif

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    char* end = nullptr;
    const unsigned long long heldBytes = std::strtoull(argv[2], &end, 10);
    if (!end || *end != '\0') return 2;
#ifdef QLK_ADDRESS_SANITIZER
    // The sanitizers' report goes to the standard error the program that started the reader
    // gave it (its own); the output is the channel only.
    __sanitizer_set_death_callback([] { _exit(qlk::sheet::xls::kSanitizerExitCode); });
#else
    // The output is the channel only: nothing else may write to it.
    if (const int none = open("/dev/null", O_WRONLY); none >= 0) dup2(none, STDERR_FILENO);
#endif
#if !defined(QLK_ADDRESS_SANITIZER) && !defined(QLK_THREAD_SANITIZER)
    // The cells' budget and room for the reader itself. (The sanitizers reserve terabytes of
    // address space for themselves.)
    const rlim_t memory = heldBytes + qlk::sheet::xls::kMemoryRoom;
    const rlimit addressSpace{memory, memory};
    setrlimit(RLIMIT_AS, &addressSpace);
#endif
    const rlimit cpu{qlk::sheet::xls::kCpuSeconds, qlk::sheet::xls::kCpuSeconds};
    setrlimit(RLIMIT_CPU, &cpu);
    return qlk::sheet::xls::WriteXlsCells(argv[1], heldBytes, stdout) ? 0 : 1;
}
