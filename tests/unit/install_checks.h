/* install_checks.h: runs the installer's extraction over a setup the way a user who picks
   every file and answers OK to every text would, and reads back what it left in a folder,
   for tests that damage setups and check that no report line lies. */
#ifndef PACKWRIGHT_INSTALL_CHECKS_H
#define PACKWRIGHT_INSTALL_CHECKS_H

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "installer/extract.h"
#include "payload/scan.h"
#include "tests/fakes/fakes.h"
#include "tests/unit/test_support.h"
#include "ui/dialogs.h"

namespace testing_support {

// Every entry of a folder, name -> bytes (a subfolder shows as "<folder>").
inline std::map<std::string, std::string> FolderContents(const std::string &folder)
{
    std::map<std::string, std::string> contents;
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        contents[entry.path().filename().string()] =
            entry.is_directory() ? "<folder>" : ReadBytes(entry.path().string());
    return contents;
}

// Lists the files of the setup at `setupPath`, picks them all and extracts them into
// `installFolder` (ending with a separator), every dialog answering OK. Returns the log.
inline std::string InstallEveryFile(const std::string &setupPath, const std::string &installFolder)
{
    ResetFakeDialogs();
    ClearMessageLog();
    std::unique_ptr<FileList> files(new FileList());
    int count = 0;
    long long licenceOffset = -1;
    OpenedFile setup(setupPath);
    ScanPayload(setup.Payload(), files.get(), &count, MAX_FILE_ENTRIES, &licenceOffset);
    for (int i = 0; i < count; ++i)
        files->entries[i].selected = 1;
    ExtractPayload(setup.Payload(), installFolder.c_str(), files.get(), count, ShowFakeDialogText, nullptr, EXTRACT_SHOW_PROGRESS);
    return Log();
}

// A scratch folder with an empty install folder in it and a setup beside that.
struct InstallScene {
    ScratchFolder root;
    std::string install = root.File("install") + "/";
    std::string setup = root.File("setup.exe");
    InstallScene() { std::filesystem::create_directories(root.File("install")); }
    // Empties the install folder, then puts `files` (name -> bytes) in it.
    void Prepare(const std::map<std::string, std::string> &files = {})
    {
        for (const auto &entry : std::filesystem::directory_iterator(root.File("install")))
            std::filesystem::remove_all(entry.path());
        for (const auto &file : files)
            WriteBytes(install + file.first, file.second);
    }
    std::string Install(const std::string &payload)
    {
        WriteBytes(setup, Stub() + payload);
        return InstallEveryFile(setup, install);
    }
    // Installs the setup as it stands, cut back to `payloadLength` bytes of payload first.
    std::string InstallCut(size_t payloadLength)
    {
        std::filesystem::resize_file(setup, STUB_LENGTH + payloadLength);
        return InstallEveryFile(setup, install);
    }
    std::map<std::string, std::string> Contents() const { return FolderContents(install); }
};

}  // namespace testing_support

#endif
