// qlkxls FILE HELD_BYTES: the old .xls reader, run by the program as a child process with bounded
// memory and time, so a fault of the .xls library on a crafted file ends this process only.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/os/AddressSanitizer.h"
#include "platform/sheet/XlsChannel.h"
#include "platform/sheet/xlsreader/XlsCells.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    char* end = nullptr;
    const unsigned long long heldBytes = std::strtoull(argv[2], &end, 10);
    if (!end || *end != '\0') return 2;
    // The output is the channel only: nothing else may write to it.
    if (const int none = open("/dev/null", O_WRONLY); none >= 0) dup2(none, STDERR_FILENO);
#ifndef QLK_ADDRESS_SANITIZER
    // The cells' budget and room for the reader itself. (The sanitizer reserves terabytes of
    // address space for itself.)
    const rlim_t memory = heldBytes + qlk::sheet::xls::kMemoryRoom;
    const rlimit addressSpace{memory, memory};
    setrlimit(RLIMIT_AS, &addressSpace);
#endif
    const rlimit cpu{qlk::sheet::xls::kCpuSeconds, qlk::sheet::xls::kCpuSeconds};
    setrlimit(RLIMIT_CPU, &cpu);
    return qlk::sheet::xls::WriteXlsCells(argv[1], heldBytes, stdout) ? 0 : 1;
}
