/*
 * Checks, on real files and everywhere but Windows, that platform::replaceFileContents either
 * swaps a file's whole content or leaves everything as it was. The fixture gives each test a fresh
 * folder; a test sets up files, links and modes there, calls the function, then reads back bytes,
 * metadata and the folder's list of names. That list matters as much as the returned bool, since a
 * leftover temporary file shows nowhere else. Two tests steer what happens inside the call, one
 * through the random generator that picks temporary names, the other through an injected rename
 * error.
 */
#include "platform/FileReplacement.h"

#include <gtest/gtest.h>

#if ! JUCE_WINDOWS
#include "helpers/RenameFault.h"

#include <cerrno>
#include <dirent.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The sizes leave out the terminating null. Old and new differ in length as well as content, so a
// partial overwrite can't pass for either.
const juce::MemoryBlock oldBytes ("old preset", 10);
const juce::MemoryBlock newBytes ("the new preset's bytes", 22);

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

// Uses lstat, so a link is described itself and not what it leads to. The struct starts zeroed: if
// lstat fails, the caller compares zeros, not leftover memory.
struct stat statOf (const juce::File& file)
{
    struct stat info = {};
    EXPECT_EQ (lstat (file.getFullPathName().toRawUTF8(), &info), 0) << file.getFullPathName();
    return info;
}

// The mask drops the file type bits and keeps setuid, setgid and sticky along with the
// permissions: a regular 0640 file has st_mode 0100640 and gives 0640.
mode_t modeOf (const juce::File& file) { return statOf (file).st_mode & 07777; }

// Real files in a folder of the test's own, removed with it.
struct FileReplacementTest : ::testing::Test
{
    FileReplacementTest() { EXPECT_TRUE (folder.createDirectory()); }
    // Passing false keeps the deletion from following links, so what a test's link leads to
    // outside the folder is not touched.
    ~FileReplacementTest() override { folder.deleteRecursively (false); }

    // Makes missing parent folders first, so a name such as "Library/Pad.mirelune" works on its
    // own.
    juce::File file (const juce::String& name, const juce::MemoryBlock& content = oldBytes) const
    {
        const auto f = folder.getChildFile (name);
        EXPECT_TRUE (f.getParentDirectory().createDirectory());
        EXPECT_TRUE (f.replaceWithData (content.getData(), content.getSize())) << name;
        return f;
    }

    // The target text is stored as given and need not exist. A relative one counts from the folder
    // the link lies in, not from the working directory.
    juce::File link (const juce::String& name, const juce::String& target) const
    {
        const auto l = folder.getChildFile (name);
        EXPECT_EQ (symlink (target.toRawUTF8(), l.getFullPathName().toRawUTF8()), 0) << name;
        return l;
    }

    bool replace (const juce::File& target, const juce::MemoryBlock& content = newBytes) const
    {
        return platform::replaceFileContents (target, content.getData(), content.getSize());
    }

    // Every name in a folder, hidden ones and links to nothing included: a temporary file left
    // behind shows here.
    static juce::StringArray namesIn (const juce::File& f)
    {
        // A folder that can't be opened gives an empty list, the same as an empty folder.
        juce::StringArray names;
        if (DIR* dir = opendir (f.getFullPathName().toRawUTF8()))
        {
            while (const dirent* entry = readdir (dir))
                if (juce::String name (entry->d_name); name != "." && name != "..")
                    names.add (name);
            closedir (dir);
        }
        // readdir promises no order, and callers compare whole arrays. The sort minds case, so
        // capitals come first: "Library", "linked", "real".
        names.sort (false);
        return names;
    }

    const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getChildFile ("mirelune-files-" + juce::String (getpid()) + "-"
                                                 + juce::String::toHexString (juce::Random().nextInt64()));
};
} // namespace

TEST_F (FileReplacementTest, ReplacedFileKeepsItsPermissions)
{
    // 0444 is the telling one: the file can't be opened for writing by an ordinary user, yet its
    // name can still be given to another file, because that needs write permission on the folder
    // only.
    const mode_t modes[] = { 0600, 0664, 0444, 0640 };
    for (const mode_t mode : modes)
    {
        const auto target = file ("Pad.mirelune");
        ASSERT_EQ (chmod (target.getFullPathName().toRawUTF8(), mode), 0);

        EXPECT_TRUE (replace (target)) << std::oct << mode;
        EXPECT_EQ (bytesOf (target), newBytes) << std::oct << mode;
        EXPECT_EQ (modeOf (target), mode) << std::oct << mode;
        EXPECT_EQ (namesIn (folder), juce::StringArray ("Pad.mirelune"));
        // Makes the file writable again before the next round's file() writes to the same name.
        ASSERT_EQ (chmod (target.getFullPathName().toRawUTF8(), 0644), 0);
    }
}

TEST_F (FileReplacementTest, ReplacedFileKeepsItsOwnerWhereThatMayBeSet)
{
    const auto target = file ("Pad.mirelune");
    constexpr uid_t otherUser = 65534; // "nobody"
    constexpr gid_t otherGroup = 65534;
    // Giving a file away usually takes a privileged process, so an ordinary run skips here.
    if (chown (target.getFullPathName().toRawUTF8(), otherUser, otherGroup) != 0)
        GTEST_SKIP() << "this process may not give a file away";

    EXPECT_TRUE (replace (target));
    EXPECT_EQ (bytesOf (target), newBytes);
    EXPECT_EQ (statOf (target).st_uid, otherUser);
    EXPECT_EQ (statOf (target).st_gid, otherGroup);
}

TEST_F (FileReplacementTest, NewFileFollowsTheUmask)
{
    const mode_t masks[] = { 022, 077, 027 };
    for (const mode_t mask : masks)
    {
        const auto previous = umask (mask);
        // The mask is printed in decimal (022 gives "New 18.mirelune"), so each round has a name
        // that doesn't exist yet and the file really is new.
        const auto target = folder.getChildFile ("New " + juce::String (static_cast<int> (mask)) + ".mirelune");
        const bool replaced = replace (target);
        // The umask belongs to the whole process, so it is put back before any check or later file
        // creation can be affected.
        umask (previous);

        EXPECT_TRUE (replaced) << std::oct << mask;
        EXPECT_EQ (bytesOf (target), newBytes);
        // For example, 0666 & ~027 is 0640.
        EXPECT_EQ (modeOf (target), 0666 & ~mask) << std::oct << mask;
    }
}

// The file written is the one the system opens for the path: a relative link goes up from the
// folder it really lies in, however the path to it was spelt.
TEST_F (FileReplacementTest, LinksAreFollowedAsTheSystemFollowsThem)
{
    // linked/ -> real/, and real/Pad.mirelune -> ../Library/Pad.mirelune
    const auto named = file ("Library/Pad.mirelune");
    ASSERT_TRUE (folder.getChildFile ("real").createDirectory());
    link ("linked", "real");
    link ("real/Pad.mirelune", "../Library/Pad.mirelune");
    const auto target = folder.getChildFile ("linked/Pad.mirelune");
    // Proves the chain of links resolves before the replacement is tried, so a later failure isn't
    // down to the setup.
    ASSERT_EQ (bytesOf (target), oldBytes);

    EXPECT_TRUE (replace (target));
    EXPECT_EQ (bytesOf (named), newBytes);
    // A rename onto the link's own name would have turned it into a regular file.
    EXPECT_TRUE (folder.getChildFile ("real/Pad.mirelune").isSymbolicLink());
    EXPECT_EQ (namesIn (folder.getChildFile ("Library")), juce::StringArray ("Pad.mirelune"));
    EXPECT_EQ (namesIn (folder), juce::StringArray ("Library", "linked", "real"));

    // A new file in a linked folder goes into the folder it leads to.
    EXPECT_TRUE (replace (folder.getChildFile ("linked/New.mirelune")));
    EXPECT_EQ (bytesOf (folder.getChildFile ("real/New.mirelune")), newBytes);
}

// What cannot be replaced is left exactly as it was, with nothing beside it, and at once.
TEST_F (FileReplacementTest, OnlyARegularFileAtTheEndOfTheLinksIsReplaced)
{
    struct TargetCase
    {
        const char* name;
        std::function<juce::File()> make;
        std::function<void()> expectUnchanged;
    };
    // Looks one level deeper than the check of folder in the loop, which would miss a file left
    // inside Old.mirelune.
    const auto untouchedFolder = [this]
    { EXPECT_EQ (namesIn (folder.getChildFile ("Old.mirelune")), juce::StringArray ("inside")); };
    const TargetCase cases[] = {
        { "empty folder",
          [this]
          {
              folder.getChildFile ("Old.mirelune").createDirectory();
              return folder.getChildFile ("Old.mirelune");
          },
          [this] { EXPECT_TRUE (folder.getChildFile ("Old.mirelune").isDirectory()); } },
        { "folder with a file",
          [this]
          {
              file ("Old.mirelune/inside");
              return folder.getChildFile ("Old.mirelune");
          },
          untouchedFolder },
        { "link to a folder",
          [this]
          {
              file ("Old.mirelune/inside");
              return link ("Link.mirelune", "Old.mirelune");
          },
          untouchedFolder },
        { "named pipe",
          [this]
          {
              const auto pipe = folder.getChildFile ("Pipe.mirelune");
              // Nobody holds the other end, so a blocking open of this pipe would wait forever and
              // hang the test instead of failing the time limit below.
              EXPECT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
              return pipe;
          },
          [this] { EXPECT_TRUE (S_ISFIFO (statOf (folder.getChildFile ("Pipe.mirelune")).st_mode)); } },
        { "link to nothing",
          [this] { return link ("Dangling.mirelune", "../elsewhere/Gone.mirelune"); },
          [this]
          {
              EXPECT_TRUE (folder.getChildFile ("Dangling.mirelune").isSymbolicLink());
              // From folder, "../elsewhere" is a sibling of it, out of reach of namesIn (folder).
              EXPECT_FALSE (folder.getSiblingFile ("elsewhere").exists());
          } },
        { "loop of links",
          [this]
          {
              // B doesn't exist yet at this point, which symlink accepts; the next line closes the
              // loop.
              link ("A.mirelune", "B.mirelune");
              return link ("B.mirelune", "A.mirelune");
          },
          [this] { EXPECT_TRUE (folder.getChildFile ("A.mirelune").isSymbolicLink()); } },
        { "missing folder", [this] { return folder.getChildFile ("missing/New.mirelune"); },
          [this] { EXPECT_FALSE (folder.getChildFile ("missing").exists()); } },
        { "folder that is a file",
          [this]
          {
              file ("notes.txt");
              return folder.getChildFile ("notes.txt/New.mirelune");
          },
          [this] { EXPECT_EQ (bytesOf (folder.getChildFile ("notes.txt")), oldBytes); } },
    };
    for (const auto& c : cases)
    {
        // Cases reuse names such as Old.mirelune, so each starts from an empty folder.
        folder.deleteRecursively (false);
        folder.createDirectory();
        const auto target = c.make();
        // Taken after make(), so the case's own setup counts as the state to be kept.
        const auto namesBefore = namesIn (folder);

        const double started = juce::Time::getMillisecondCounterHiRes();
        EXPECT_FALSE (replace (target)) << c.name;
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 100.0) << c.name;
        EXPECT_EQ (namesIn (folder), namesBefore) << c.name;
        c.expectUnchanged();
    }
}

// A name already taken, even by a link to nothing, is never opened: the next name is tried.
TEST_F (FileReplacementTest, TemporaryFileIsCreatedExclusivelyAndNeverThroughALink)
{
    const auto target = file ("Pad.mirelune");
    // Lies outside folder and is never created by the test; if it exists afterwards, something was
    // written through the planted link.
    const auto victim = folder.getSiblingFile (folder.getFileName() + "-victim");
    // Equal seeds give equal sequences: predicted reveals the first two names that names will lead
    // to, and both are occupied below, one by a link and one by a file.
    juce::Random names (1234), predicted (1234);
    const auto first = folder.getChildFile (platform::temporaryFileName (predicted));
    const auto second = folder.getChildFile (platform::temporaryFileName (predicted));
    link (first.getFileName(), victim.getFullPathName());
    const auto planted = file (second.getFileName(), juce::MemoryBlock ("planted", 7));

    EXPECT_TRUE (platform::replaceFileContents (target, newBytes.getData(), newBytes.getSize(), names));
    EXPECT_EQ (bytesOf (target), newBytes);
    EXPECT_FALSE (victim.exists());
    EXPECT_TRUE (first.isSymbolicLink());
    EXPECT_EQ (bytesOf (planted), juce::MemoryBlock ("planted", 7));
    // Arrays compare by position, so this also relies on the seed giving a first name that sorts
    // before the second; a new seed may need them swapped.
    EXPECT_EQ (namesIn (folder), juce::StringArray (first.getFileName(), second.getFileName(), "Pad.mirelune"));

    // The names are short and hidden, whatever the target's name.
    EXPECT_TRUE (first.getFileName().startsWith (".mirelune-"));
    // Ten characters of prefix and twenty that vary.
    EXPECT_EQ (first.getFileName().length(), 30);
}

TEST_F (FileReplacementTest, FailedRenameLeavesTheOldFileAndNoTemporary)
{
    for (const int error : { EIO, EROFS, ENOSPC })
    {
        const auto target = file ("Pad.mirelune");
        ASSERT_EQ (chmod (target.getFullPathName().toRawUTF8(), 0640), 0);
        const auto before = statOf (target);

        // Armed only after file() has done its work, so the setup can't use up the error.
        renameFault::failNext (error);
        EXPECT_FALSE (replace (target)) << error;
        // Shows the error was consumed by this call, and so none is left to strike the next round.
        EXPECT_FALSE (renameFault::pending());
        EXPECT_EQ (bytesOf (target), oldBytes);
        // The same inode means the name still refers to the original file, not to a copy with
        // equal bytes.
        EXPECT_EQ (statOf (target).st_ino, before.st_ino);
        EXPECT_EQ (modeOf (target), 0640u);
        EXPECT_EQ (namesIn (folder), juce::StringArray ("Pad.mirelune"));
    }
    // With no error armed, the same file can be replaced, so the failures left nothing that blocks
    // a later try.
    EXPECT_TRUE (replace (folder.getChildFile ("Pad.mirelune")));
}

// Replacing by rename gives the name a file of its own; the other name keeps the old bytes.
TEST_F (FileReplacementTest, HardLinkedFileSplitsAndNothingIsLost)
{
    const auto target = file ("Pad.mirelune");
    const auto other = folder.getChildFile ("Other.mirelune");
    // The :: is needed: inside the fixture, plain link is the helper that makes symbolic links.
    ASSERT_EQ (::link (target.getFullPathName().toRawUTF8(), other.getFullPathName().toRawUTF8()), 0);

    EXPECT_TRUE (replace (target));
    EXPECT_EQ (bytesOf (target), newBytes);
    EXPECT_EQ (bytesOf (other), oldBytes);
}

#endif
