// The book folder: project.xml byte for byte, loading (settings, damaged files,
// refused files), saving only what changed, failures during save and save-as,
// the trash, and first-line marks for books written before they existed.
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include "model/msBookPaths.h"
#include "model/msFileFaults.h"
#include "model/msPaths.h"
#include "model/msProject.h"
#include "model/msXml.h"

#include <QRegularExpression>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <sys/stat.h>

using namespace aq;

namespace fs = std::filesystem;

namespace {

const std::string ReplacementChar = "\xEF\xBF\xBD"; // U+FFFD

// A copy of a fixture book, so that saving never writes into the source tree.
std::string CopyFixtureBook(const TScratchDir& scratch, const std::string& name) {
    const std::string target = scratch / name;
    fs::copy(std::string(AQ_FIXTURES) + "/books/" + name, target, fs::copy_options::recursive);
    return target;
}

// A book folder holding only a project.xml with the given manuscript attributes and items.
std::string WriteBookXml(const std::string& folder, const std::string& attributes,
                         const std::string& story = {}, const std::string& research = {}) {
    WriteAll(folder + "/project.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<manuscript " +
                                          attributes + ">\n" + story + "  <research>" + research +
                                          "</research>\n  <unused/>\n</manuscript>\n");
    return folder;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

ino_t InodeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_ino;
}

std::string ContentFile(const TMsNode* node) {
    return node->Project()->Folder() + "/content/" + node->Id() + ".txt";
}
std::string NotesFile(const TMsNode* node) {
    return node->Project()->Folder() + "/notes/" + node->Id() + ".txt";
}

// Whole-text match where "*" stands for any run of characters.
bool MatchesPattern(const std::string& text, const std::string& pattern) {
    size_t t = 0, p = 0, star = std::string::npos, resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (star != std::string::npos) {
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

std::string Substitute(std::string text, const std::string& name, const std::string& value) {
    for (size_t at; (at = text.find(name)) != std::string::npos;)
        text.replace(at, name.size(), value);
    return text;
}

std::string MessageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(nothing was raised)";
}

class TProjectFolderTest : public ::testing::Test {
protected:
    void TearDown() override { ClearFileFaults(); }

    // "My Book": Chapter 1 holding Scene 1, saved as Book.aqproj.
    void SaveNewBook() {
        Project.SetTitle("My Book");
        Chapter = Project.AddChapter("Chapter 1", -1);
        Scene = Chapter->AddScene("Scene 1", -1);
        Project.SaveAs(Scratch / "Book.aqproj");
    }

    TScratchDir Scratch;
    TMsProject Project;
    TMsNode* Chapter = nullptr;
    TMsNode* Scene = nullptr;
};

// ---- writing project.xml ----------------------------------------------------------

TEST_F(TProjectFolderTest, OneChapterOneSceneIsWrittenAsEightLines) {
    SaveNewBook();
    Project.SaveAs(Scratch / "Book.aqproj/");

    const std::string folder = Scratch / "Book.aqproj";
    EXPECT_EQ(Project.Folder(), folder);
    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<manuscript author=\"\" firstlines=\"marked\" font=\"Times New Roman\" fontsize=\"12\" "
        "linespacing=\"115\" scenebreak=\"***\" title=\"My Book\" version=\"1\">\n"
        "  <node export=\"1\" id=\"" +
        Chapter->Id() +
        "\" kind=\"chapter\" title=\"Chapter 1\">\n"
        "    <node export=\"1\" id=\"" +
        Scene->Id() +
        "\" kind=\"scene\" title=\"Scene 1\"/>\n"
        "  </node>\n"
        "  <research/>\n"
        "  <unused/>\n"
        "</manuscript>\n";
    EXPECT_EQ(ReadAll(folder + "/project.xml"), expected);

    // The new scene's "<- " is written; the empty chapter and the empty notes are not.
    EXPECT_EQ(ListDir(folder), (std::vector<std::string>{"content", "notes", "project.xml"}));
    EXPECT_EQ(ListDir(folder + "/content"), std::vector<std::string>{Scene->Id() + ".txt"});
    EXPECT_EQ(ReadAll(ContentFile(Scene)), "<- ");
    EXPECT_TRUE(ListDir(folder + "/notes").empty());
    EXPECT_FALSE(Project.IsModified());
}

TEST_F(TProjectFolderTest, AttributesAreSortedAndEscapedAndReadBack) {
    // Set in reverse order: the file's order must not depend on it.
    Project.StartDay("2024-05-01", 123);
    Project.SetSceneBreak("#");
    Project.SetLineSpacing(200);
    Project.SetFontSize(14);
    Project.SetFontName("Garamond");
    Project.SetTitlePage(true);
    Project.SetExportColours(true);
    Project.SetPictureCaptions(true);
    Project.SetAuthor("Tom & \"Jerry\" <cat>");
    Project.SetTitle("Tab\there\nLF\rCR");
    TMsNode* chapter = Project.AddChapter("A < B > C & \"D\"", -1);
    chapter->SetIncludeInExport(false);
    Project.SaveAs(Scratch / "Book.aqproj");
    WriteAll(Scratch / "Photo.JPG", "not really a jpeg");
    TMsNode* picture = Project.AddPicture("Photo", Scratch / "Photo.JPG", -1, chapter);
    Project.Save();

    const std::vector<std::string> lines = Lines(ReadAll(Project.Folder() + "/project.xml"));
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[1],
              "<manuscript author=\"Tom &amp; &quot;Jerry&quot; &lt;cat&gt;\" captions=\"1\" "
              "colours=\"1\" day=\"2024-05-01\" daywords=\"123\" firstlines=\"marked\" font=\"Garamond\" "
              "fontsize=\"14\" linespacing=\"200\" scenebreak=\"#\" title=\"Tab&#x9;here&#xA;LF&#xD;CR\" "
              "titlepage=\"1\" version=\"1\">");
    EXPECT_EQ(lines[2], "  <node export=\"0\" id=\"" + chapter->Id() +
                            "\" kind=\"chapter\" title=\"A &lt; B &gt; C &amp; &quot;D&quot;\">");
    EXPECT_EQ(lines[3], "    <node export=\"1\" id=\"" + picture->Id() + "\" image=\"" + picture->Id() +
                            ".jpg\" kind=\"picture\" title=\"Photo\"/>");

    TMsProject loaded;
    loaded.LoadFromFolder(Project.Folder());
    EXPECT_EQ(loaded.Title(), "Tab\there\nLF\rCR");
    EXPECT_EQ(loaded.Author(), "Tom & \"Jerry\" <cat>");
    EXPECT_TRUE(loaded.PictureCaptions());
    EXPECT_TRUE(loaded.ExportColours());
    EXPECT_TRUE(loaded.TitlePage());
    EXPECT_EQ(loaded.Day(), "2024-05-01");
    EXPECT_EQ(loaded.DayWords(), 123);
    EXPECT_EQ(loaded.FontName(), "Garamond");
    EXPECT_EQ(loaded.FontSize(), 14);
    EXPECT_EQ(loaded.LineSpacing(), 200);
    EXPECT_EQ(loaded.SceneBreak(), "#");
    EXPECT_FALSE(loaded.NeedsFirstLineMarks());
    EXPECT_TRUE(loaded.Warnings().empty());
    ASSERT_EQ(loaded.GetChapterCount(), 1);
    EXPECT_EQ(loaded.GetChapter(0)->Title(), "A < B > C & \"D\"");
    EXPECT_FALSE(loaded.GetChapter(0)->IncludeInExport());
    const TMsNode* loadedPicture = loaded.FindById(picture->Id());
    ASSERT_NE(loadedPicture, nullptr);
    EXPECT_TRUE(loadedPicture->IncludeInExport());
    EXPECT_EQ(loadedPicture->ImageFile(), Project.Folder() + "/pictures/" + picture->Id() + ".jpg");
    EXPECT_EQ(ReadAll(loadedPicture->ImageFile()), "not really a jpeg");
    EXPECT_FALSE(loaded.IsModified());
}

TEST_F(TProjectFolderTest, RootTextsAreStoredUnderTheirIdsButNotTheStoryRoot) {
    SaveNewBook();
    Project.Research()->SetText("Research root text");
    Project.Unused()->SetNotes("Unused root notes");
    Project.Root()->SetText("Never stored");
    Project.Save();

    EXPECT_EQ(ReadAll(Project.Folder() + "/content/research.txt"), "Research root text");
    EXPECT_EQ(ReadAll(Project.Folder() + "/notes/unused.txt"), "Unused root notes");
    EXPECT_FALSE(PathExists(Project.Folder() + "/content/root.txt"));
    EXPECT_FALSE(PathExists(Project.Folder() + "/trash")); // the roots' files are no orphans

    TMsProject loaded;
    loaded.LoadFromFolder(Project.Folder());
    EXPECT_EQ(loaded.Research()->Text(), "Research root text");
    EXPECT_EQ(loaded.Unused()->Notes(), "Unused root notes");
    EXPECT_EQ(loaded.Root()->Text(), "");
}

// Values are cleaned where they enter the model, so the "Illegal character" guard of
// the writer is never what the writer meets: every such book saves and opens again.
TEST_F(TProjectFolderTest, UnwritableCharactersAreCleanedAndTheBookSavesAndLoads) {
    struct TCase {
        const char* Name;
        std::string Raw, Clean;
    } cases[] = {
        {"control character", "Bad\x01Title", "Bad Title"},
        {"escape sequence", "Red\x1b[0mText", "Red [0mText"},
        {"NUL byte", std::string("Nul\0Byte", 8), "Nul Byte"},
        {"Latin-1 byte", "Caf\xE9 noir", "Caf" + ReplacementChar + " noir"},
        {"cut-off sequence", "Cut\xC3", "Cut" + ReplacementChar},
        {"non-character U+FFFF",
         "Odd\xEF\xBF\xBF"
         "char",
         "Odd" + ReplacementChar + "char"},
        {"non-character U+FFFE",
         "Odd\xEF\xBF\xBE"
         "char",
         "Odd" + ReplacementChar + "char"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        [&] {
            TScratchDir scratch;
            TMsProject project;
            project.SetTitle(c.Raw);
            project.SetAuthor(c.Raw);
            project.SetFontName(c.Raw);
            project.AddChapter(c.Raw, -1);
            EXPECT_EQ(project.Title(), c.Clean);

            ASSERT_NO_THROW(project.SaveAs(scratch / "Book.aqproj"));
            TMsProject loaded;
            ASSERT_NO_THROW(loaded.LoadFromFolder(scratch / "Book.aqproj"));
            EXPECT_EQ(loaded.Title(), c.Clean);
            EXPECT_EQ(loaded.Author(), c.Clean);
            EXPECT_EQ(loaded.FontName(), c.Clean);
            ASSERT_EQ(loaded.GetChapterCount(), 1);
            EXPECT_EQ(loaded.GetChapter(0)->Title(), c.Clean);
        }();
    }
}

// The writer's last guard: whatever an XML reader would refuse is never written.
TEST(TXmlWriterTest, RefusesCharactersNoReaderAccepts) {
    const std::string bad[] = {"\x01", "\x1f",         std::string("\0", 1), "\xFF",
                               "\xC3", "\xEF\xBF\xBE", "\xEF\xBF\xBF"};
    for (const std::string& b : bad) {
        TXmlElement element;
        element.Name = "manuscript";
        element.SetAttribute("title", "a" + b + "z");
        EXPECT_EQ(MessageOf([&] { SerializeXml(element); }), "Illegal character")
            << "byte " << int(b[0] & 0xff);
    }
}

// One escaper, two modes: the structure file keeps every value exactly or
// refuses it; a Word document mends what it cannot hold. An attribute is
// escaped in both.
TEST(TXmlWriterTest, TheTwoEscapingModesDifferOnlyInWhatXmlCannotHold) {
    const std::string refused = "(refused)";
    const struct {
        const char* Name;
        std::string Text, Structure, Word;
    } cases[] = {
        {"the four entities", "a<b>&\"c'", "a&lt;b&gt;&amp;&quot;c'", "a&lt;b&gt;&amp;&quot;c'"},
        {"tab", "a\tb", "a&#x9;b", "a b"},
        {"line ends", "a\nb\rc", "a&#xA;b&#xD;c", "abc"},
        {"another control character",
         "a\x01"
         "b",
         refused, "ab"},
        {"valid UTF-8", "caf\xC3\xA9", "caf\xC3\xA9", "caf\xC3\xA9"},
        {"a Latin-1 byte", "caf\xE9", refused, "caf\xEF\xBF\xBD"},
        {"U+FFFE", "\xEF\xBF\xBE", refused, "\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        std::string structure;
        try {
            structure = XmlEscaped(c.Text, xeStructure);
        } catch (const EMsProject& e) {
            EXPECT_STREQ(e.what(), "Illegal character") << c.Name;
            structure = refused;
        }
        EXPECT_EQ(structure, c.Structure) << c.Name;
        EXPECT_EQ(XmlEscaped(c.Text, xeWordText), c.Word) << c.Name;
    }
    EXPECT_EQ(XmlAttribute("Target", "a\"b&c", xeWordText), " Target=\"a&quot;b&amp;c\"");
    EXPECT_EQ(XmlAttribute("title", "a\"b\tc", xeStructure), " title=\"a&quot;b&#x9;c\"");
}

TEST_F(TProjectFolderTest, SceneBreakIsWrittenAsBlankWhenEmpty) {
    struct TCase {
        std::string Set, Written, Read;
    } cases[] = {
        {"", "blank", ""},
        {"blank", "blank", ""},
        {"  * * *  ", "* * *", "* * *"},
        {"~", "~", "~"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE("scene break \"" + c.Set + "\"");
        TScratchDir scratch;
        TMsProject project;
        project.SetSceneBreak(c.Set);
        project.SaveAs(scratch / "Book.aqproj");
        EXPECT_NE(ReadAll(scratch / "Book.aqproj/project.xml").find(" scenebreak=\"" + c.Written + "\" "),
                  std::string::npos);
        TMsProject loaded;
        loaded.LoadFromFolder(scratch / "Book.aqproj");
        EXPECT_EQ(loaded.SceneBreak(), c.Read);
    }
}

// ---- reading project.xml --------------------------------------------------------

TEST_F(TProjectFolderTest, BookSettingsAreReadWithTheirFallbacks) {
    struct TCase {
        const char* Attributes;
        int32_t FontSize, LineSpacing;
        const char* SceneBreak;
        bool NeedsMarks, Captions;
        const char* Font;
    } cases[] = {
        {"version=\"1\" firstlines=\"marked\"", 12, 115, "***", false, false, "Times New Roman"},
        {"fontsize=\"80\" linespacing=\"50\" firstlines=\"marked\"", 12, 115, "***", false, false,
         "Times New Roman"},
        {"fontsize=\"6\" linespacing=\"300\" firstlines=\"marked\"", 6, 300, "***", false, false,
         "Times New Roman"},
        {"fontsize=\"72\" linespacing=\"100\"", 72, 100, "***", true, false, "Times New Roman"},
        {"fontsize=\"5\" linespacing=\"301\"", 12, 115, "***", true, false, "Times New Roman"},
        {"fontsize=\"big\" linespacing=\"\" firstlines=\"Marked\"", 12, 115, "***", true, false,
         "Times New Roman"},
        {"scenebreak=\"  blank \" captions=\"true\" font=\"  \"", 12, 115, "", true, false,
         "Times New Roman"},
        {"scenebreak=\"\" captions=\"1\" font=\" Garamond \"", 12, 115, "", true, true, "Garamond"},
        {"version=\"x\" firstlines=\"no\" scenebreak=\" ~ \"", 12, 115, "~", true, false, "Times New Roman"},
    };
    int n = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Attributes);
        const std::string folder = WriteBookXml(Scratch / ("book" + std::to_string(++n)), c.Attributes);
        TMsProject loaded;
        loaded.LoadFromFolder(folder);
        EXPECT_EQ(loaded.FontSize(), c.FontSize);
        EXPECT_EQ(loaded.LineSpacing(), c.LineSpacing);
        EXPECT_EQ(loaded.SceneBreak(), c.SceneBreak);
        EXPECT_EQ(loaded.NeedsFirstLineMarks(), c.NeedsMarks);
        EXPECT_EQ(loaded.PictureCaptions(), c.Captions);
        EXPECT_EQ(loaded.FontName(), c.Font);
        EXPECT_FALSE(loaded.Modified());
    }
}

TEST_F(TProjectFolderTest, DamagedStructureIsLoadedWithWarnings) {
    const std::string folder = CopyFixtureBook(Scratch, "damaged.aqproj");
    Project.LoadFromFolder(folder);

    EXPECT_EQ(Project.Warnings(), (std::vector<std::string>{
                                      "Skipped an item with an invalid id \"bad id!\"",
                                      "Skipped a duplicate item \"SCENE-A\"",
                                      "Skipped a duplicate item \"research\"",
                                      "Skipped a duplicate item \"Root\"",
                                      "Skipped \"Note in a chapter\": it is in the wrong place",
                                      "Skipped \"Loose scene\": it is in the wrong place",
                                      "Skipped \"Mystery & more\": it is in the wrong place",
                                      "Skipped \"No kind\": it is in the wrong place",
                                      "Skipped \"Chapter under a part\": it is in the wrong place",
                                      "Skipped a duplicate item \"chapter-a\"",
                                      "Skipped a duplicate item \"unused\"",
                                  }));

    // What is left: every kept item in its place, nothing of the skipped subtrees.
    auto ids = [](const TMsNode* node) {
        std::vector<std::string> out;
        for (int i = 0; i < node->GetChildCount(); ++i)
            out.push_back(node->GetChild(i)->Id());
        return out;
    };
    EXPECT_EQ(ids(Project.Root()), (std::vector<std::string>{"Chapter-A", "a-part"}));
    EXPECT_EQ(ids(Project.FindById("Chapter-A")), (std::vector<std::string>{"scene-a", "pic-a"}));
    EXPECT_EQ(ids(Project.FindById("a-part")), std::vector<std::string>{});
    EXPECT_EQ(ids(Project.Research()), std::vector<std::string>{"folder-1"});
    EXPECT_EQ(ids(Project.FindById("folder-1")), std::vector<std::string>{"note-1"});
    // An id met only inside a skipped subtree is still free.
    EXPECT_EQ(ids(Project.Unused()), (std::vector<std::string>{"unused-scene", "inner-scene"}));
    EXPECT_EQ(Project.FindById("inner-scene")->Title(), "Free id again");

    const TMsNode* sceneA = Project.FindById("scene-a");
    EXPECT_EQ(sceneA->Title(), "Kept scene");
    EXPECT_EQ(sceneA->Text(), "<- Kept text\nline two");
    EXPECT_EQ(sceneA->Notes(), "Notes of the kept scene\n");
    EXPECT_EQ(Project.FindById("pic-a")->ImageName(), "pic-a.png");
    EXPECT_FALSE(Project.FindById("folder-1")->IncludeInExport());
    EXPECT_FALSE(Project.FindById("note-1")->IncludeInExport());
    EXPECT_FALSE(Project.FindById("unused-scene")->IncludeInExport());
    EXPECT_FALSE(Project.IsModified());

    // The skipped items' files are orphans now: the next save puts them in the trash.
    Project.Save();
    EXPECT_FALSE(PathExists(folder + "/content/loose-scene.txt"));
    EXPECT_EQ(ReadAll(folder + "/trash/content/loose-scene.txt"), "Text of an item that is no longer listed");
    EXPECT_EQ(ReadAll(folder + "/content/scene-a.txt"),
              "<- Kept text\r\nline two"); // unchanged: not rewritten
}

TEST_F(TProjectFolderTest, PictureImageNamesAndExportFlagsAreChecked) {
    const std::string story =
        "  <node export=\"0\" id=\"ch\" kind=\"chapter\" title=\"C\">\n"
        "    <node id=\"p1\" image=\"a/b/p1.PNG\" kind=\"picture\" title=\"In a folder\"/>\n"
        "    <node export=\"0\" id=\"p2\" image=\"other.png\" kind=\"picture\" title=\"P\"/>\n"
        "    <node id=\"p3\" image=\"p3.tar.gz\" kind=\"picture\" title=\"P\"/>\n"
        "    <node id=\"p4\" image=\"p4\" kind=\"picture\" title=\"P\"/>\n"
        "    <node export=\"yes\" id=\"s1\" image=\"s1.png\" kind=\"scene\" title=\"S\"/>\n"
        "  </node>\n";
    const std::string research =
        "<node export=\"1\" id=\"p5\" image=\"p5.jpg\" kind=\"picture\" title=\"P\"/>"
        "<node export=\"1\" id=\"n1\" kind=\"note\" title=\"N\"/>";
    const std::string folder =
        WriteBookXml(Scratch / "Book.aqproj", "version=\"1\" firstlines=\"marked\"", story, research);
    Project.LoadFromFolder(folder);
    ASSERT_TRUE(Project.Warnings().empty());

    struct TCase {
        const char* Id;
        const char* Image;
        bool Include;
    } cases[] = {
        {"ch", "", false},  {"p1", "p1.PNG", true}, {"p2", "", false},       {"p3", "", true},
        {"p4", "p4", true}, {"s1", "", true},       {"p5", "p5.jpg", false}, {"n1", "", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Id);
        const TMsNode* node = Project.FindById(c.Id);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->ImageName(), c.Image);
        EXPECT_EQ(node->IncludeInExport(), c.Include);
    }
    EXPECT_EQ(Project.FindById("p1")->ImageFile(), folder + "/pictures/p1.PNG");
    EXPECT_EQ(Project.FindById("p2")->ImageFile(), "");
}

TEST_F(TProjectFolderTest, LoadingReplacesTheOpenBookAndAdoptsItsItems) {
    SaveNewBook();
    const std::string oldScene = Scene->Id();
    int changes = 0;
    Project.AddObserver([&](const TMsChange&) { ++changes; });
    Project.LoadFromFolder(CopyFixtureBook(Scratch, "damaged.aqproj/"));
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(Project.Folder(), Scratch / "damaged.aqproj");
    EXPECT_EQ(Project.Title(), "The \"Damaged\" Book \\ One");
    EXPECT_EQ(Project.Author(), "A.\tWriter");
    EXPECT_EQ(Project.FindById(oldScene), nullptr);
    EXPECT_FALSE(Project.Warnings().empty());

    // The loaded items belong to this model: their changes reach it.
    TMsNode* sceneA = Project.FindById("scene-a");
    ASSERT_NE(sceneA, nullptr);
    EXPECT_EQ(sceneA->Project(), &Project);
    sceneA->SetTitle("Renamed");
    EXPECT_TRUE(Project.Modified());
    EXPECT_EQ(changes, 1);

    // A second load starts afresh: the first book's warnings are gone.
    Project.LoadFromFolder(CopyFixtureBook(Scratch, "before-marks.aqproj"));
    EXPECT_TRUE(Project.Warnings().empty());
    EXPECT_EQ(Project.FindById("scene-a"), nullptr);
    EXPECT_FALSE(Project.IsModified());
}

// A book that cannot be loaded leaves the open book exactly as it was, unsaved
// changes included: other windows still hold it.
TEST_F(TProjectFolderTest, RefusedBookLeavesTheOpenBookIntact) {
    enum TPrepare { pCopy, pEmptyFolder, pFifoText, pEmptyXml, pCutXml };
    struct TCase {
        const char* Fixture;
        TPrepare Prepare;
        std::string Message; // "*" matches anything, "{folder}" is the refused folder
    } cases[] = {
        {"not-well-formed.aqproj", pCopy,
         "The file \"{folder}/project.xml\" is damaged (line 6, column *): Opening and ending tag mismatch."},
        {"doctype.aqproj", pCopy,
         "The file \"{folder}/project.xml\" is damaged (line *): it holds a document type declaration*"},
        {"newer-version.aqproj", pCopy, "This project was saved by a newer version"},
        {"not-manuscript.aqproj", pCopy, "This is not a manuscript project"},
        {"nothing.aqproj", pEmptyFolder, "No project found in \"{folder}\""},
        {"damaged.aqproj", pFifoText,
         "Unable to open file \"{folder}/content/scene-a.txt\": it is not a regular file"},
        // Cut short by a crash or a copy: as damaged as any other, with the reader's own words.
        {"empty.aqproj", pEmptyXml,
         "The file \"{folder}/project.xml\" is damaged (line 1, column 0): Premature end of document."},
        {"cut.aqproj", pCutXml, "The file \"{folder}/project.xml\" is damaged (line 2, column *): *"},
    };
    SaveNewBook();
    const std::string openFolder = Project.Folder();
    Scene->SetText("<- Unsaved words.");
    Project.SetAuthor("Unsaved author");

    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Fixture);
        std::string folder = Scratch / c.Fixture;
        if (c.Prepare == pEmptyFolder) {
            fs::create_directory(folder);
        } else if (c.Prepare == pEmptyXml) {
            WriteAll(folder + "/project.xml", "");
        } else if (c.Prepare == pCutXml) {
            WriteAll(folder + "/project.xml",
                     "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<manuscript title=\"Cut");
        } else {
            CopyFixtureBook(Scratch, c.Fixture);
        }
        if (c.Prepare == pFifoText) {
            fs::remove(folder + "/content/scene-a.txt");
            ASSERT_EQ(::mkfifo((folder + "/content/scene-a.txt").c_str(), 0644), 0);
        }

        const std::string message = MessageOf([&] { Project.LoadFromFolder(folder + "/"); });
        EXPECT_TRUE(MatchesPattern(message, Substitute(c.Message, "{folder}", folder))) << message;

        EXPECT_EQ(Project.Folder(), openFolder);
        EXPECT_EQ(Project.Title(), "My Book");
        EXPECT_EQ(Project.Author(), "Unsaved author");
        ASSERT_EQ(Project.GetChapterCount(), 1);
        EXPECT_EQ(Project.GetChapter(0), Chapter);
        EXPECT_EQ(Scene->Text(), "<- Unsaved words.");
        EXPECT_TRUE(Scene->TextChanged());
        EXPECT_TRUE(Project.Modified());
        EXPECT_TRUE(Project.Warnings().empty());
    }

    // The kept book still saves into its own folder.
    Project.Save();
    EXPECT_EQ(ReadAll(ContentFile(Scene)), "<- Unsaved words.");
}

// A book received from someone else may hold item files that are links to the
// writer's own files. Those that lead out of the book are not read: the item
// loads empty with a warning, and the link itself stays as it was. Links that
// stay inside the book are followed.
TEST_F(TProjectFolderTest, ItemFilesThatLeadOutOfTheBookAreNotRead) {
    SaveNewBook();
    TMsNode* inside = Chapter->AddScene("Shared", -1);
    TMsNode* proc = Chapter->AddScene("Endless", -1);
    Scene->SetNotes("Notes of my own.");
    Project.Save();
    const std::string book = Project.Folder();
    const std::string secret = Scratch / "id_rsa";
    WriteAll(secret, "-----BEGIN PRIVATE KEY-----\n");
    WriteAll(book + "/extra/shared.txt", "<- Shared words.");
    auto relink = [](const std::string& link, const std::string& target) {
        fs::remove(link);
        fs::create_symlink(target, link);
    };
    relink(ContentFile(Scene), secret);
    relink(ContentFile(inside), "../extra/shared.txt");
    fs::create_symlink(Scratch.Path(), book + "/outside");
    relink(NotesFile(Scene), "../outside/id_rsa"); // out through a linked folder

    TMsProject loaded;
    loaded.LoadFromFolder(book);
    EXPECT_EQ(loaded.FindById(Scene->Id())->Text(), "");
    EXPECT_EQ(loaded.FindById(Scene->Id())->Notes(), "");
    EXPECT_EQ(loaded.FindById(inside->Id())->Text(), "<- Shared words.");
    const std::string warning = "its file is a link that leads out of the book";
    EXPECT_EQ(loaded.Warnings(), (std::vector<std::string>{"Skipped the text of \"Scene 1\": " + warning,
                                                           "Skipped the notes of \"Scene 1\": " + warning}));
    if (HasFailure()) return; // a link to a file without end would be read for ever

    relink(NotesFile(proc), "/proc/self/pagemap");
    loaded.LoadFromFolder(book);
    EXPECT_EQ(loaded.FindById(proc->Id())->Notes(), "");
    EXPECT_EQ(loaded.Warnings().back(), "Skipped the notes of \"Endless\": " + warning);

    // Saving the untouched book leaves the links alone; a change typed into the
    // item replaces its link with a file of its own, never the file it led to.
    loaded.Save();
    EXPECT_EQ(fs::read_symlink(ContentFile(Scene)), secret);
    loaded.FindById(Scene->Id())->SetText("<- My own words.");
    loaded.Save();
    EXPECT_FALSE(fs::is_symlink(ContentFile(Scene)));
    EXPECT_EQ(ReadAll(ContentFile(Scene)), "<- My own words.");
    EXPECT_EQ(ReadAll(secret), "-----BEGIN PRIVATE KEY-----\n");
}

// A new book is written into a hidden folder beside its place first; a failure
// there is told in terms of the book the writer named.
TEST_F(TProjectFolderTest, NewBookFailuresNameTheBookNotItsHiddenFolder) {
    struct TCase {
        TFileFaultOp Op;
        int Err;
        const char* PathPart;
        std::string Message; // "{book}" is the book's path
    } cases[] = {
        {ffMkdir, EACCES, "content", "Could not create folder \"{book}/content\": Permission denied"},
        {ffOpen, EACCES, "project.xml",
         "Unable to create file \"{book}/project.xml.tmp\": Permission denied"},
        {ffWrite, ENOSPC, "content/",
         "Could not write \"{book}/content/*.txt.tmp\": " + std::string(std::strerror(ENOSPC))},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Message);
        TScratchDir scratch;
        const std::string book = scratch / "Novel.aqproj";
        TMsProject project;
        MakeNewBook(project, "Novel");
        project.GetChapter(0)->GetChild(0)->SetText("<- Words.");
        InjectFileFault(c.Op, c.Err, 1, 0, c.PathPart);
        const std::string message = MessageOf([&] { CreateBookFolder(project, book); });
        ClearFileFaults();
        EXPECT_TRUE(MatchesPattern(message, Substitute(c.Message, "{book}", book))) << message;
        EXPECT_EQ(message.find(".aqnew-"), std::string::npos) << message;
        EXPECT_TRUE(ListDir(scratch.Path()).empty());
    }
}

// ---- saving -----------------------------------------------------------------------

TEST_F(TProjectFolderTest, SaveWithoutFolderIsRefused) {
    Project.AddChapter("Chapter 1", -1);
    EXPECT_EQ(MessageOf([&] { Project.Save(); }), "The project has no folder yet; use SaveAs");
    EXPECT_TRUE(Project.IsModified());
}

TEST_F(TProjectFolderTest, EmptiedTextLeavesAnEmptyFile) {
    SaveNewBook();
    Scene->SetText("<- Some words.");
    Scene->SetNotes("A note.");
    Project.Save();
    Scene->SetText("");
    Scene->SetNotes("");
    Project.Save();

    ASSERT_TRUE(PathExists(ContentFile(Scene)));
    EXPECT_EQ(fs::file_size(ContentFile(Scene)), 0u);
    ASSERT_TRUE(PathExists(NotesFile(Scene)));
    EXPECT_EQ(fs::file_size(NotesFile(Scene)), 0u);
    EXPECT_FALSE(PathExists(ContentFile(Chapter))); // never had text: no file
}

TEST_F(TProjectFolderTest, SaveRewritesOnlyChangedFilesAndTheStructure) {
    SaveNewBook();
    TMsNode* second = Chapter->AddScene("Scene 2", -1);
    TMsNode* third = Chapter->AddScene("Scene 3", -1);
    Chapter->SetText("Chapter text");
    Project.Research()->SetNotes("Research notes");
    Project.Save();

    const std::string structure = Project.Folder() + "/project.xml";
    const ino_t structureBefore = InodeOf(structure);
    const ino_t secondBefore = InodeOf(ContentFile(second));
    std::map<std::string, ino_t> untouched;
    for (const std::string& path :
         {ContentFile(Scene), ContentFile(third), ContentFile(Chapter), NotesFile(Project.Research())})
        untouched[path] = InodeOf(path);
    // Any attempt to write the unchanged items' files would fail loudly.
    for (const TMsNode* node : {Scene, third, Chapter, Project.Research()})
        InjectFileFault(ffOpen, EIO, -1, 0, node->Id() + ".txt");

    second->SetText("<- Only this changed.");
    ASSERT_NO_THROW(Project.Save());

    EXPECT_EQ(ReadAll(ContentFile(second)), "<- Only this changed.");
    EXPECT_NE(InodeOf(ContentFile(second)), secondBefore);
    EXPECT_NE(InodeOf(structure), structureBefore);
    for (const auto& [path, inode] : untouched)
        EXPECT_EQ(InodeOf(path), inode) << path;
}

// A failing step of an atomic write leaves the old file whole and the change pending.
TEST_F(TProjectFolderTest, FailedWriteDuringSaveKeepsTheOldFile) {
    struct TCase {
        TFileFaultOp Op;
        int Err;
        bool Structure;      // the fault hits project.xml rather than the scene's text
        std::string Message; // "*" matches anything, "{file}" is the target
    } cases[] = {
        {ffOpen, EACCES, false, "Unable to create file \"{file}.tmp\": Permission denied"},
        {ffWrite, ENOSPC, false, "Could not write \"{file}.tmp\"*"},
        {ffFsync, EIO, false, "Could not flush \"{file}.tmp\" to disk: Input/output error"},
        {ffRename, EXDEV, false, "Could not rename \"{file}.tmp\" to \"{file}\": Invalid cross-device link"},
        {ffWrite, ENOSPC, true, "Could not write \"{file}.tmp\"*"},
        {ffRename, EIO, true, "Could not rename \"{file}.tmp\" to \"{file}\": Input/output error"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Structure ? "project.xml" : "scene") + ", fault " + std::to_string(c.Op));
        TScratchDir scratch;
        TMsProject project;
        project.SetTitle("Old title");
        TMsNode* scene = project.AddChapter("Chapter 1", -1)->AddScene("Scene 1", -1);
        scene->SetText("<- Old words.");
        project.SaveAs(scratch / "Book.aqproj");
        const std::string structure = project.Folder() + "/project.xml";
        const std::string oldStructure = ReadAll(structure);

        project.SetTitle("New title");
        scene->SetText("<- New words.");
        const std::string target = c.Structure ? structure : ContentFile(scene);
        InjectFileFault(c.Op, c.Err, 1, 0, c.Structure ? "project.xml" : scene->Id());

        const std::string message = MessageOf([&] { project.Save(); });
        EXPECT_TRUE(MatchesPattern(message, Substitute(c.Message, "{file}", target))) << message;

        EXPECT_EQ(ReadAll(structure), oldStructure);
        EXPECT_TRUE(project.Modified());
        if (!c.Structure) {
            EXPECT_EQ(ReadAll(ContentFile(scene)), "<- Old words.");
            EXPECT_TRUE(scene->TextChanged());
        }

        ClearFileFaults();
        project.Save();
        TMsProject loaded;
        loaded.LoadFromFolder(project.Folder());
        EXPECT_EQ(loaded.Title(), "New title");
        EXPECT_EQ(loaded.FindById(scene->Id())->Text(), "<- New words.");
    }
}

// A failed save-as leaves the book pointing at its old folder with every change
// still pending, so that the next save there writes them.
TEST_F(TProjectFolderTest, FailedSaveAsKeepsTheOldFolderAndThePendingChanges) {
    struct TCase {
        const char* Name;
        TFileFaultOp Op;
        const char* PathPart;
    } cases[] = {
        {"folder not created", ffMkdir, "Copy.aqproj"},
        {"text not written", ffWrite, "Copy.aqproj/content"},
        {"structure not renamed", ffRename, "Copy.aqproj/project.xml"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TScratchDir scratch;
        TMsProject project;
        project.SetTitle("Old title");
        TMsNode* chapter = project.AddChapter("Chapter 1", -1);
        TMsNode* kept = chapter->AddScene("Unchanged", -1);
        project.SaveAs(scratch / "Book.aqproj");
        const std::string oldFolder = project.Folder();

        project.SetTitle("New title");
        TMsNode* added = chapter->AddScene("Added", -1);
        added->SetText("<- Added words.");
        InjectFileFault(c.Op, EIO, -1, 0, c.PathPart);
        EXPECT_THROW(project.SaveAs(scratch / "Copy.aqproj"), std::exception);

        EXPECT_EQ(project.Folder(), oldFolder);
        EXPECT_TRUE(project.IsModified());
        EXPECT_TRUE(project.Modified());
        EXPECT_TRUE(added->TextChanged());

        ClearFileFaults();
        project.Save();
        EXPECT_EQ(ReadAll(ContentFile(added)), "<- Added words.");
        TMsProject reloaded;
        reloaded.LoadFromFolder(oldFolder);
        EXPECT_EQ(reloaded.Title(), "New title");
        EXPECT_NE(reloaded.FindById(added->Id()), nullptr);

        // Saving as again writes every item, the unchanged one included.
        project.SaveAs(scratch / "Copy.aqproj");
        EXPECT_EQ(ReadAll(scratch / "Copy.aqproj/content/" + kept->Id() + ".txt"), "<- ");
    }
}

// ---- the trash ----------------------------------------------------------------------

TEST_F(TProjectFolderTest, DeletedItemsFilesGoToTheTrash) {
    SaveNewBook();
    Scene->SetText("<- Deleted words.");
    Scene->SetNotes("Deleted notes.");
    WriteAll(Scratch / "photo.png", "png bytes");
    TMsNode* picture = Project.AddPicture("Photo", Scratch / "photo.png", -1, Chapter);
    Project.Save();
    const std::string sceneName = Scene->Id() + ".txt";
    const std::string pictureName = picture->ImageName();

    Project.DeleteNode(Scene);
    Project.DeleteNode(picture);
    Project.Save();

    const std::string folder = Project.Folder();
    EXPECT_TRUE(ListDir(folder + "/content").empty());
    EXPECT_TRUE(ListDir(folder + "/notes").empty());
    EXPECT_TRUE(ListDir(folder + "/pictures").empty());
    EXPECT_EQ(ReadAll(folder + "/trash/content/" + sceneName), "<- Deleted words.");
    EXPECT_EQ(ReadAll(folder + "/trash/notes/" + sceneName), "Deleted notes.");
    EXPECT_EQ(ReadAll(folder + "/trash/pictures/" + pictureName), "png bytes");
}

TEST_F(TProjectFolderTest, NothingInTheTrashIsEverReplaced) {
    SaveNewBook();
    const std::string id = Scene->Id();
    const std::string folder = Project.Folder();
    Scene->SetText("first");
    Project.Save();
    Project.DeleteNode(Scene);
    Project.Save();
    // Two more files of the same name turn up and are swept in turn.
    for (const char* text : {"second", "third"}) {
        WriteAll(folder + "/content/" + id + ".txt", text);
        Project.Save();
    }

    const std::vector<std::string> names = ListDir(folder + "/trash/content");
    ASSERT_EQ(names.size(), 3u);
    std::set<std::string> texts;
    const QRegularExpression stamped(QString::fromStdString("^" + id + "-\\d{8}-\\d{9}(-\\d+)?\\.txt$"));
    for (const std::string& name : names) {
        texts.insert(ReadAll(folder + "/trash/content/" + name));
        if (name != id + ".txt") {
            EXPECT_TRUE(stamped.match(QString::fromStdString(name)).hasMatch()) << name;
        }
    }
    EXPECT_EQ(ReadAll(folder + "/trash/content/" + id + ".txt"), "first");
    EXPECT_EQ(texts, (std::set<std::string>{"first", "second", "third"}));
}

TEST_F(TProjectFolderTest, LeftoverTemporaryFilesGoToTheTrashAndStrangersStay) {
    SaveNewBook();
    const std::string content = Project.Folder() + "/content/";
    WriteAll(content + Scene->Id() + ".txt.tmp", "half written");
    WriteAll(content + ".hidden", "kept");
    fs::create_directory(content + "sub");
    Project.Save();

    EXPECT_EQ(ListDir(content), (std::vector<std::string>{".hidden", Scene->Id() + ".txt", "sub"}));
    EXPECT_EQ(ReadAll(Project.Folder() + "/trash/content/" + Scene->Id() + ".txt.tmp"), "half written");
}

// Sweeping is best effort: the book is already written when it runs.
TEST_F(TProjectFolderTest, TrashThatCannotBeMadeDoesNotFailTheSave) {
    SaveNewBook();
    const std::string orphan = ContentFile(Scene);
    const std::string id = Scene->Id();
    Project.DeleteNode(Scene);
    InjectFileFault(ffMkdir, EACCES, -1, 0, "/trash");

    EXPECT_NO_THROW(Project.Save());
    EXPECT_FALSE(Project.IsModified());
    EXPECT_EQ(ReadAll(Project.Folder() + "/project.xml").find(id), std::string::npos);
    EXPECT_TRUE(PathExists(orphan));
    EXPECT_FALSE(PathExists(Project.Folder() + "/trash"));

    ClearFileFaults();
    Project.Save();
    EXPECT_FALSE(PathExists(orphan));
    EXPECT_TRUE(PathExists(Project.Folder() + "/trash/content/" + ExtractFileName(orphan)));
}

// ---- first-line marks ------------------------------------------------------------

TEST_F(TProjectFolderTest, BooksWrittenBeforeFirstLineMarksAreMarkedOnce) {
    const std::string folder = CopyFixtureBook(Scratch, "before-marks.aqproj");
    Project.LoadFromFolder(folder);
    ASSERT_TRUE(Project.NeedsFirstLineMarks());

    Project.MarkFirstLines();
    EXPECT_FALSE(Project.NeedsFirstLineMarks());
    EXPECT_TRUE(Project.Modified());
    struct TCase {
        const char* Id;
        const char* Text;
        bool Changed;
    } cases[] = {
        {"ch1", "<- Chapter opening.", true},
        {"plain", "\n<- First words.\nSecond line.", true},
        {"indented", "\t\t<- Indented words.", true},
        {"marked", "<- Already flush.", false},
        {"opens-with-break", "* * *\nAfter the break.", false},
        {"empty", "", false},
        {"note", "A research note.", false},
        {"parked", "<- Parked scene.", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Id);
        EXPECT_EQ(Project.FindById(c.Id)->Text(), c.Text);
        EXPECT_EQ(Project.FindById(c.Id)->TextChanged(), c.Changed);
    }

    Project.Save();
    TMsProject loaded;
    loaded.LoadFromFolder(folder);
    EXPECT_FALSE(loaded.NeedsFirstLineMarks());
    for (const TCase& c : cases)
        EXPECT_EQ(loaded.FindById(c.Id)->Text(), c.Text) << c.Id;
}

} // namespace
