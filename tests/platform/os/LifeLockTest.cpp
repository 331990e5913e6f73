#include "platform/os/LifeLock.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/FileFaults.h"
#include "support/LifeLocks.h"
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
            const std::string identity = life->Identity();
            EXPECT_EQ(identity, qlktest::IdentityAt(file));
            EXPECT_EQ(LifeOf(file, identity), LifeState::Held) << "seen from the holder's own process";
            // Another descriptor of the file, opened and closed by the process, leaves it held.
            ::close(::open(file.c_str(), O_RDWR));
            LifeState fromThread = LifeState::Unknown;
            std::thread([&] { fromThread = LifeOf(file, identity); }).join();
            EXPECT_EQ(fromThread, LifeState::Held) << "seen from another thread";
            life.reset();
            EXPECT_EQ(LifeOf(file, identity), LifeState::Unknown) << "let go of, and its file removed";
            EXPECT_FALSE(std::filesystem::exists(file));
        }
        const pid_t holder = HoldInChild(file);
        ASSERT_NE(holder, 0);
        const std::string identity = qlktest::IdentityAt(file);
        EXPECT_EQ(LifeOf(file, identity), LifeState::Held) << "held by another process";
        ::kill(holder, SIGKILL);
        ::waitpid(holder, nullptr, 0);
        EXPECT_EQ(LifeOf(file, identity), LifeState::Free) << "its holder was killed";
        EXPECT_EQ(LifeOf(file, ""), LifeState::Unknown) << "a record that names no file";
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
    const std::string identity = qlktest::IdentityAt(file);
    const LifeLock held(folder.File("other.lock"));
    ASSERT_TRUE(held.Held());
    ASSERT_EQ(LifeOf(file, identity), LifeState::Free);
    qlk::os::AssumeLocking(folder.Path(), qlk::os::FolderLocking::Fails);
    EXPECT_EQ(LifeOf(file, identity), LifeState::Unknown);
    EXPECT_EQ(LifeOf(held.File(), held.Identity()), LifeState::Held);
}

// A lock tells only on the file its holder locked. Whatever a user or a sync or restore tool puts
// in its place while the holder runs (a folder, a link to a free file or to a device, a copy
// renamed over it) tells nothing, neither while the holder runs nor after it ended; nor does a
// free file whose identity the record does not name. The file as it was is held while its holder
// runs (whatever machine named it: a share's files have other device numbers there) and free once
// its holder ends.
TEST(LifeLock, TellsOnlyOnTheFileItsHolderLocked) {
    qlktest::ProgramFolder folder{qlktest::ProgramFolder::Empty{}};
    const struct {
        const char* what;
        std::function<void(const std::filesystem::path&)> replace;
        LifeState afterTheEnd;
    } cases[] = {
        {"left as it is", [](const std::filesystem::path&) {}, LifeState::Free},
        {"a folder", [](const auto& lock) { qlktest::Lose(lock, qlktest::LockLost::Folder); }, LifeState::Unknown},
        {"a link to a free file", [](const auto& lock) { qlktest::Lose(lock, qlktest::LockLost::Link); },
         LifeState::Unknown},
        {"a link to the null device",
         [](const auto& lock) {
             std::filesystem::remove(lock);
             std::filesystem::create_symlink("/dev/null", lock);
         },
         LifeState::Unknown},
        {"a copy renamed over it", [](const auto& lock) { qlktest::Lose(lock, qlktest::LockLost::Copy); },
         LifeState::Unknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path file = folder.File(std::string("station-") + std::to_string(&c - cases) + ".lock");
        const pid_t holder = HoldInChild(file);
        ASSERT_NE(holder, 0);
        const std::string identity = qlktest::IdentityAt(file);
        c.replace(file);
        EXPECT_EQ(LifeOf(file, identity), c.afterTheEnd == LifeState::Free ? LifeState::Held : LifeState::Unknown)
            << "while its holder runs";
        if (c.afterTheEnd == LifeState::Free)
            EXPECT_EQ(LifeOf(file, "1:1"), LifeState::Held) << "held, as another machine names the file";
        ::kill(holder, SIGKILL);
        ::waitpid(holder, nullptr, 0);
        EXPECT_EQ(LifeOf(file, identity), c.afterTheEnd) << "once its holder ended";
        EXPECT_EQ(LifeOf(file, "1:1"), LifeState::Unknown) << "a record naming another file";
    }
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
        EXPECT_EQ(life.Identity(), "");
        EXPECT_EQ(LifeOf(file, life.Identity()), LifeState::Unknown);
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
