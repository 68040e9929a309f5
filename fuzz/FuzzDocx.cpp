// Hostile Word documents: the input is read both as a whole package (a zip
// archive) and as the XML of word/document.xml. Nothing may crash, hang or
// grow without bound; a refusal is an EMsImport with a message. What is read
// must hold together: each paragraph's markup reads back as its plain text on
// one line, no text read holds the combined view's divider, no scene of the
// book does, and the book can be written.
#include "import/msDocxImport.h"
#include "import/msDocxXml.h"
#include "markup/msMarkup.h"
#include "markup/msParagraphMarks.h"
#include "model/msCombined.h"
#include "model/msProject.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace aq;

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

void CheckBook(TMsProject& project) {
    for (int i = 0; i < project.GetChapterCount(); ++i) {
        TCombinedView view;
        if (view.Build(project.GetChapter(i))) Check(view.ItemWithDivider() == nullptr);
    }
    for (TMsNode* root : {project.Root(), project.Unused()})
        ForEachNode(root, [](TMsNode* n) {
            for (const std::string* text : {&n->Title(), &n->Text(), &n->Notes()})
                Check(text->find(DividerLine()) == std::string::npos);
        });
    project.StructureXml(); // throws (and so fails) on anything unwritable
}

void ReadAsDocumentXml(const std::string& bytes) {
    TDocParas paras;
    try {
        TPartXml xml("word/document.xml", QByteArray::fromStdString(bytes));
        TDocxStyles styles;
        styles.Levels = {{"Heading1", 1}, {"Heading2", 2}, {"Heading3", 3}};
        paras = ReadBodyParagraphs(xml, styles);
    } catch (const EMsImport&) {
        return;
    }
    for (const TDocPara& p : paras) {
        Check(p.Markup.find('\n') == std::string::npos && p.Plain.find('\n') == std::string::npos);
        Check(Parse(QString::fromStdString(p.Markup)).Text == QString::fromStdString(p.Plain));
        if (p.Level > 0)
            Check(Parse(QString::fromStdString(p.BoldMarkup)).Text == QString::fromStdString(p.Plain));
        Check(p.Level >= 0 && p.Level <= 9);
        Check(p.Plain.find(DividerLine()) == std::string::npos);
    }
    for (bool emptyLinesEndScenes : {false, true}) {
        TMsProject project;
        TDocxImportStats stats;
        BuildBook(paras, project, {emptyLinesEndScenes}, stats);
        CheckBook(project);
    }
}

void ReadAsPackage(const std::string& bytes) {
    TMsProject project;
    TDocxImportStats stats;
    try {
        ImportDocx(TDocxPackage::OpenBytes(bytes), project, {}, stats);
    } catch (const EMsImport&) {
        return;
    }
    CheckBook(project);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    ReadAsPackage(bytes);
    ReadAsDocumentXml(bytes);
    return 0;
}
