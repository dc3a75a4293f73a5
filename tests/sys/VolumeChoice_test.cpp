/*
 * Checks both volume choices with made-up volume lists and a probe lambda that records which roots
 * it was asked about, so each case sees the answer and also which volumes were tried.
 */
#include "sys/VolumeChoice.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

TEST(VolumeChoice, TheWritableVolumeWithTheMostFreeSpace) {
    struct Case {
        const char* name;
        std::vector<VolumeSpace> volumes;
        std::set<std::wstring> readOnly;
        std::wstring chosen;
        std::vector<std::wstring> probed;
    };
    // A volume is probed only when it has more free space than the best writable one so far: an
    // equal or smaller one, or one with zero free space, is never tried. A read-only result drops
    // that volume and the search goes on, as after the read-only giant C:.
    const Case cases[] = {
        {"larger second", {{L"C:\\", 10}, {L"D:\\", 20}}, {}, L"D:\\", {L"C:\\", L"D:\\"}},
        {"larger first", {{L"C:\\", 20}, {L"D:\\", 10}}, {}, L"C:\\", {L"C:\\"}},
        {"equal keeps the first", {{L"C:\\", 20}, {L"D:\\", 20}}, {}, L"C:\\", {L"C:\\"}},
        {"larger one read-only", {{L"C:\\", 10}, {L"D:\\", 20}}, {L"D:\\"}, L"C:\\", {L"C:\\", L"D:\\"}},
        {"after a read-only giant",
         {{L"C:\\", 90}, {L"D:\\", 10}, {L"E:\\", 20}},
         {L"C:\\"},
         L"E:\\",
         {L"C:\\", L"D:\\", L"E:\\"}},
        {"no free space", {{L"C:\\", 0}}, {}, L"", {}},
        {"none writable", {{L"C:\\", 5}}, {L"C:\\"}, L"", {L"C:\\"}},
        {"no volumes", {}, {}, L"", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::wstring> probed;
        const std::wstring chosen = ChooseBestVolume(c.volumes, [&](const std::wstring& root) {
            probed.push_back(root);
            return c.readOnly.count(root) == 0;
        });
        EXPECT_EQ(chosen, c.chosen) << c.name;
        EXPECT_EQ(probed, c.probed) << c.name;
    }
}

TEST(VolumeChoice, AProtectableVolumeKeepsAccessLists) {
    struct Case {
        const char* name;
        std::vector<VolumeSpace> volumes;
        std::wstring chosen;
    };
    // Volumes whose third field is false are neither probed nor chosen, however large; among the
    // rest the one with more free space wins, and with none left the answer is empty.
    const Case cases[] = {
        {"a larger stick without access lists", {{L"C:\\", 10, true}, {L"E:\\", 90, false}}, L"C:\\"},
        {"the larger of two with access lists",
         {{L"C:\\", 10, true}, {L"E:\\", 90, false}, {L"D:\\", 20, true}},
         L"D:\\"},
        {"only sticks", {{L"E:\\", 90, false}, {L"F:\\", 5, false}}, L""},
        {"no volumes", {}, L""},
    };
    for (const Case& c : cases) {
        std::vector<std::wstring> probed;
        const std::wstring chosen = ChooseProtectableVolume(c.volumes, [&](const std::wstring& root) {
            probed.push_back(root);
            return true;
        });
        EXPECT_EQ(chosen, c.chosen) << c.name;
        for (const std::wstring& root : probed) {
            EXPECT_TRUE(root != L"E:\\" && root != L"F:\\") << c.name << ": a folder was made on a stick";
        }
    }
}

}  // namespace
