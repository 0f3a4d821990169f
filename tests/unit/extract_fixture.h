/* extract_fixture.h: an install folder and a setup to extract from, shared by the tests
   of the extraction. */
#ifndef PACKWRIGHT_EXTRACT_FIXTURE_H
#define PACKWRIGHT_EXTRACT_FIXTURE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "installer/extract.h"
#include "tests/fakes/fakes.h"
#include "tests/unit/test_support.h"
#include "ui/dialogs.h"

namespace testing_support {

struct ExtractFixture : ::testing::Test {
    ScratchFolder folder;
    std::string installFolder;
    FileList files = {};
    void SetUp() override
    {
        std::filesystem::create_directories(folder.path / "install");
        installFolder = folder.File("install") + "/";
        ResetFakeDialogs();
        ClearMessageLog();
    }
    // ExtractPayload's result: 0 when every picked file was installed.
    int Extract(const std::string &payload, std::vector<int> picked, int count)
    {
        WriteBytes(folder.File("setup.exe"), Stub() + payload);
        for (int index : picked)
            files.entries[index].selected = 1;
        OpenedFile setup(folder.File("setup.exe"));
        return ExtractPayload(setup.Payload(), installFolder.c_str(), &files, count, ShowFakeDialogText, nullptr, EXTRACT_SHOW_PROGRESS);
    }
    bool Installed(const std::string &name) { return std::filesystem::exists(installFolder + name); }
    // The names in the install folder, sorted: what was installed, and any file left over.
    std::vector<std::string> Listing()
    {
        std::vector<std::string> names;
        for (const auto &entry : std::filesystem::directory_iterator(folder.path / "install"))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

}  // namespace testing_support

#endif
