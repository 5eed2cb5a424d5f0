// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <filesystem>

#include "support/TestSupport.h"
#include "ui/EditorDocument.h"

using testing_support::ReadFile;
using testing_support::TempDir;

namespace {

const std::string kDemo = std::string(KELMORA_SOURCE_DIR) + "/scenarios/demo/war.ini";

// A copy of the demo, opened for editing.
struct TDemoCopy {
    TDemoCopy() {
        std::filesystem::create_directories(Folder());
        std::filesystem::copy_file(kDemo, Folder() + "/war.ini");
        QString error;
        EXPECT_TRUE(Document.Open(QString::fromStdString(Folder()), &error)) << error.toStdString();
    }
    std::string Folder() const { return Temporary.Path() + "/demo"; }
    std::string File() const { return ReadFile(Folder() + "/war.ini"); }

    TempDir Temporary;
    TEditorDocument Document;
};

TEST(EditorDocument, ADragIsOneEditAndItsUndoGivesTheFileBackByteForByte) {
    TDemoCopy demo;
    QUndoStack& stack = *demo.Document.UndoStack();
    QSignalSpy titles(&demo.Document, &TEditorDocument::TitleChanged);
    EXPECT_EQ(demo.Document.Title(), "demo");
    for (double x : {100100.0, 100250.4, 100400.6}) ASSERT_TRUE(demo.Document.Move("obj_sam_1", x, -30500));
    EXPECT_EQ(stack.count(), 1);
    EXPECT_EQ(stack.undoText(), "Перемещение SAM-1");
    EXPECT_EQ(demo.Document.Title(), "demo*");
    EXPECT_FALSE(titles.isEmpty());
    QStringList problems;
    ASSERT_TRUE(demo.Document.Save(&problems));
    EXPECT_TRUE(problems.isEmpty()) << problems.join("\n").toStdString();
    EXPECT_EQ(demo.Document.Title(), "demo");
    const std::string moved = demo.File();
    EXPECT_NE(moved.find("[obj_sam_1]\nsection_type = \"object\"\nname = \"SAM-1\"\ntth = \"SAM battalion\"\n"
                         "X = 100401\nY = -30500\n"),
              std::string::npos);
    stack.undo();
    EXPECT_EQ(demo.Document.Title(), "demo*");
    ASSERT_TRUE(demo.Document.Save());
    EXPECT_EQ(demo.File(), ReadFile(kDemo));
    stack.redo();
    ASSERT_TRUE(demo.Document.Save());
    EXPECT_EQ(demo.File(), moved);
}

TEST(EditorDocument, EditsAreNamedInRussianAndUndoneInOrder) {
    TDemoCopy demo;
    QUndoStack& stack = *demo.Document.UndoStack();
    TEditorDocument& document = demo.Document;
    ASSERT_TRUE(document.SetValue("obj_sam_1", "name", "ЗРК-1"));
    ASSERT_TRUE(document.Move("obj_sam_1", 1, 2));
    EXPECT_EQ(stack.undoText(), "Перемещение ЗРК-1");
    EXPECT_EQ(document.DisplayName("obj_sam_1"), "ЗРК-1");
    ASSERT_TRUE(document.SetValue("set_sam", "maxR", "42000"));
    EXPECT_EQ(document.SetUsers("set_sam"), (QStringList{"ЗРК-1", "SAM-2", "SAM-3"}));
    const QString added = document.AddObject("SAM battalion", 50000, 60000);
    ASSERT_FALSE(added.isEmpty());
    const QString copy = document.Duplicate("obj_radar_east");
    ASSERT_FALSE(copy.isEmpty());
    EXPECT_EQ(document.DisplayName(copy), "Radar East (копия)");
    ASSERT_TRUE(document.Remove("obj_sam_3"));
    EXPECT_EQ(stack.count(), 6);
    QStringList problems;
    ASSERT_TRUE(document.Save(&problems));
    EXPECT_TRUE(problems.isEmpty()) << problems.join("\n").toStdString();
    // The demo is plain ASCII: a Cyrillic name goes in as Windows-1251,
    // the encoding of the report it is copied into.
    EXPECT_NE(demo.File().find("name = \"\xC7\xD0\xCA-1\"\n"), std::string::npos);
    EXPECT_EQ(demo.File().find("[obj_sam_3]"), std::string::npos);
    for (int i = 0; i < 6; ++i) stack.undo();
    ASSERT_TRUE(document.Save());
    EXPECT_EQ(demo.File(), ReadFile(kDemo));
}

TEST(EditorDocument, RefusedEditsChangeNothing) {
    TDemoCopy demo;
    TEditorDocument& document = demo.Document;
    const struct {
        const char* Name;
        std::function<bool(QString*)> Edit;
        const char* Says;
    } cases[] = {
        {"a word for a number", [&](QString* e) { return document.SetValue("set_sam", "maxR", "far", e); }, "far"},
        {"a set still used", [&](QString* e) { return document.Remove("set_sam", e); }, "SAM-1"},
        {"an airfield's aircraft", [&](QString* e) { return document.Remove("set_bomber", e); }, "аэродрома"},
        {"a set that does not exist", [&](QString* e) { return !document.AddObject("None such", 0, 0, e).isEmpty(); },
         "None such"},
        {"a move of a set", [&](QString* e) { return document.Move("set_sam", 0, 0, e); }, "set_sam"},
    };
    for (const auto& item : cases) {
        QString error;
        EXPECT_FALSE(item.Edit(&error)) << item.Name;
        EXPECT_TRUE(error.contains(item.Says)) << item.Name << ": " << error.toStdString();
    }
    EXPECT_EQ(document.UndoStack()->count(), 0);
    EXPECT_FALSE(document.Modified());
    EXPECT_EQ(document.Text().Files()[0].Bytes, ReadFile(kDemo));
}

}  // namespace
