// Opening files by DOS names.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <thread>

#include <dos.h>

#include "tests/unit/temp_folder.h"

namespace {

// Reads from the current position, not from the start, and closes the file, so a stream can be
// passed here only once.
std::string contents(FILE *file)
{
    std::string text;
    // The int keeps a byte of FFh apart from EOF.
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file))
        text += static_cast<char>(c);
    std::fclose(file);
    return text;
}

std::vector<uint8_t> bytes(const std::string &text) { return {text.begin(), text.end()}; }

TEST(DosFopen, FindsTheFileWhateverTheLetterCase)
{
    TempFolder folder;
    (void)folder.write("BABYLON5.PCX", bytes("upper"));
    (void)folder.write("Nuages.Bmp", bytes("mixed"));

    for (const char *name : {"babylon5.pcx", "BABYLON5.PCX", "Babylon5.Pcx"}) {
        FILE *file = dos_fopen((folder.path() / name).c_str(), "rb");
        ASSERT_NE(file, nullptr) << name;
        EXPECT_EQ(contents(file), "upper");
    }
    FILE *file = dos_fopen((folder.path() / "nuages.bmp").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(contents(file), "mixed");
}

TEST(DosFopen, PrefersTheExactNameThenTheFirstInByteOrder)
{
    // The three names differ only in case, so this needs a file system that tells case apart;
    // elsewhere they would be one file.
    TempFolder folder;
    (void)folder.write("picture.pcx", bytes("lower"));
    (void)folder.write("PICTURE.PCX", bytes("upper"));
    (void)folder.write("Picture.pcx", bytes("mixed"));

    // The exact name wins although "PICTURE.PCX" sorts before it, 'I' (49h) being lower than 'i'
    // (69h).
    EXPECT_EQ(contents(dos_fopen((folder.path() / "Picture.pcx").c_str(), "rb")), "mixed");
    // No exact match: "PICTURE.PCX" comes first in byte order.
    EXPECT_EQ(contents(dos_fopen((folder.path() / "picture.PCX").c_str(), "rb")), "upper");
}

TEST(DosFopen, WorksInTheCurrentFolder)
{
    TempFolder folder;
    (void)folder.write("NUAGES.BMP", bytes("here"));
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder.path());

    FILE *file = dos_fopen("nuages.bmp", "rb");
    // The current folder belongs to the whole process, so it is put back before an assertion can
    // leave the test. The open stream does not depend on it.
    std::filesystem::current_path(before);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(contents(file), "here");
}

TEST(DosFopen, ADirectoryIsNotAFile)
{
    TempFolder folder;
    // One directory bears the exact name asked for and the other is found only by ignoring case,
    // so both ways of matching must refuse it. On Linux a plain fopen for reading opens a
    // directory and only the reads fail.
    std::filesystem::create_directory(folder.path() / "babylon5.pcx");
    std::filesystem::create_directory(folder.path() / "NUAGES.BMP");

    errno = 0;
    EXPECT_EQ(dos_fopen((folder.path() / "babylon5.pcx").c_str(), "rb"), nullptr);
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(dos_fopen((folder.path() / "nuages.bmp").c_str(), "rb"), nullptr);
}

// A FIFO is read to its writer's end and then seeks as a file on disk
// does: a picture's colour table is at its end. The writer comes late, as
// one would for a show that waits on it.
TEST(DosFopen, AFifoGivesWhatItsWriterWritesAsAFile)
{
    TempFolder folder;
    const std::filesystem::path fifo = folder.path() / "babylon5.pcx";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Opening one end of a FIFO waits for the other end, so the writer needs a thread of its own.
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ofstream(fifo, std::ios::binary) << "header, pixels, colours";
    });
    FILE *file = dos_fopen(fifo.c_str(), "rb");
    // Joining before dos_fopen would hang, with the writer still waiting for a reader. Joining
    // after the assertion could destroy a running thread, which ends the program.
    writer.join();
    ASSERT_NE(file, nullptr);
    // A pipe cannot seek, so this succeeds only if the stream returned is not the FIFO itself.
    // "colours" is the last 7 bytes.
    ASSERT_EQ(std::fseek(file, -7, SEEK_END), 0);
    EXPECT_EQ(contents(file), "colours");
}

TEST(DosFopen, ADeviceGivesWhatItGives)
{
    // A device is no regular file, yet it must open: an empty stream here, not a null pointer.
    FILE *file = dos_fopen("/dev/null", "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(contents(file), "");
}

TEST(DosFopen, MissingFileStaysMissing)
{
    TempFolder folder;
    (void)folder.write("babylon5.pcx.bak", bytes("not it"));

    // Cleared first so that the ENOENT below can only come from this call; the .bak file shows
    // that a name must match whole, not just at its start.
    errno = 0;
    EXPECT_EQ(dos_fopen((folder.path() / "babylon5.pcx").c_str(), "rb"), nullptr);
    EXPECT_EQ(errno, ENOENT);
    // Here the folder is missing as well, which must also end in a null pointer and not in an
    // exception.
    EXPECT_EQ(dos_fopen((folder.path() / "absent" / "babylon5.pcx").c_str(), "rb"), nullptr);
}

} // namespace
