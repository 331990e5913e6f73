#include "platform/os/LifeLock.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/FileFaults.h"
#include "support/ProgramFolder.h"

namespace {

using qlk::os::LifeLock;
using qlk::os::LifeOf;
using qlk::os::LifeState;

// The folders a program folder may be in here: the disk's and one in memory.
std::vector<std::filesystem::path> Folders(const qlktest::ProgramFolder& onDisk) {
    std::vector<std::filesystem::path> folders{onDisk.Path()};
    char shm[] = "/dev/shm/qlk-life-XXXXXX";
    if (::mkdtemp(shm)) folders.emplace_back(shm);
    return folders;
}

// A child process that holds the lock until it is killed; it says when it holds it.
pid_t HoldInChild(const std::filesystem::path& file) {
    int ready[2];
    if (::pipe(ready) != 0) return 0;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        const LifeLock life(file);
        const char held = life.Held() ? '1' : '0';
        (void)!::write(ready[1], &held, 1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char held = '0';
    (void)!::read(ready[0], &held, 1);
    ::close(ready[0]);
    return held == '1' ? child : 0;
}

// Held while its holder lives, whether that is this process, one of its threads or another
// process, and whatever else of the process opens and closes the file; free once the holder
// is killed; nothing to tell once the holder let go of it.
TEST(LifeLock, IsHeldWhileItsHolderLivesAndFreeOnceItIsKilled) {
    qlktest::ProgramFolder disk{qlktest::ProgramFolder::Empty{}};
    for (const std::filesystem::path& folder : Folders(disk)) {
        SCOPED_TRACE(folder.string());
        const std::filesystem::path file = folder / "station.lock";
        {
            auto life = std::make_unique<LifeLock>(file);
            ASSERT_TRUE(life->Held());
            EXPECT_EQ(LifeOf(file), LifeState::Held) << "seen from the holder's own process";
            // Another descriptor of the file, opened and closed by the process, leaves it held.
            ::close(::open(file.c_str(), O_RDWR));
            LifeState fromThread = LifeState::Unknown;
            std::thread([&] { fromThread = LifeOf(file); }).join();
            EXPECT_EQ(fromThread, LifeState::Held) << "seen from another thread";
            life.reset();
            EXPECT_EQ(LifeOf(file), LifeState::Unknown) << "let go of, and its file removed";
            EXPECT_FALSE(std::filesystem::exists(file));
        }
        const pid_t holder = HoldInChild(file);
        ASSERT_NE(holder, 0);
        EXPECT_EQ(LifeOf(file), LifeState::Held) << "held by another process";
        ::kill(holder, SIGKILL);
        ::waitpid(holder, nullptr, 0);
        EXPECT_EQ(LifeOf(file), LifeState::Free) << "its holder was killed";
        // Only the lock's file is left, under its own name.
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"station.lock"});
        if (folder != disk.Path()) std::filesystem::remove_all(folder);
    }
}

// Where a lock is not seen from another open of its file, a lock that looks free may be held:
// it proves no end. One seen held still proves its holder runs.
TEST(LifeLock, AFreeLockProvesNothingWhereLocksAreNotSeen) {
    qlktest::ProgramFolder folder{qlktest::ProgramFolder::Empty{}};
    const std::filesystem::path file = folder.File("station.lock");
    const pid_t killed = HoldInChild(file);
    ASSERT_NE(killed, 0);
    ::kill(killed, SIGKILL);
    ::waitpid(killed, nullptr, 0);
    const LifeLock held(folder.File("other.lock"));
    ASSERT_TRUE(held.Held());
    ASSERT_EQ(LifeOf(file), LifeState::Free);
    qlk::os::AssumeLocking(folder.Path(), qlk::os::FolderLocking::Fails);
    EXPECT_EQ(LifeOf(file), LifeState::Unknown);
    EXPECT_EQ(LifeOf(held.File()), LifeState::Held);
}

// Where no file can be made, nothing is held and nothing can be told, not even whether files there
// can be locked.
TEST(LifeLock, InAFolderThatCannotBeWrittenHoldsNothing) {
    qlktest::ProgramFolder folder{qlktest::ProgramFolder::Empty{}};
    const std::filesystem::path file = folder.File("station.lock");
    {
        qlktest::ReadOnlyFolder readOnly(folder.Path());
        const LifeLock life(file);
        EXPECT_FALSE(life.Held());
        EXPECT_EQ(LifeOf(file), LifeState::Unknown);
        EXPECT_EQ(qlk::os::LockingOf(folder.Path()), qlk::os::FolderLocking::Untested);
    }
    EXPECT_EQ(qlk::os::LockingOf(folder.Path()), qlk::os::FolderLocking::Works) << "tried again once it can be";
}

// Another user's program tells the lock from its file as long as it can write the folder: the
// file can be read by all, whatever the umask of its holder.
TEST(LifeLock, ItsFileCanBeReadByAllWhateverTheUmask) {
    qlktest::ProgramFolder folder{qlktest::ProgramFolder::Empty{}};
    const mode_t umask = ::umask(077);
    const LifeLock life(folder.File("station.lock"));
    ::umask(umask);
    ASSERT_TRUE(life.Held());
    struct stat file {};
    ASSERT_EQ(::stat(life.File().c_str(), &file), 0);
    EXPECT_EQ(file.st_mode & 0777, 0644);
}

// Files of the folders met here lock; the lock tried leaves no file behind.
TEST(LifeLock, LockingOfAFolderIsTriedOnAFileThatGoesAfterwards) {
    qlktest::ProgramFolder disk{qlktest::ProgramFolder::Empty{}};
    for (const std::filesystem::path& folder : Folders(disk)) {
        SCOPED_TRACE(folder.string());
        EXPECT_EQ(qlk::os::LockingOf(folder), qlk::os::FolderLocking::Works);
        EXPECT_TRUE(std::filesystem::is_empty(folder));
        if (folder != disk.Path()) std::filesystem::remove_all(folder);
    }
}

}  // namespace
