// The headless script and transcript, the file dialogs and menus.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "platform/win.h"
#include "platform/temp_folder.h"

using namespace win;

namespace {

// It is a global because the statement given to EXPECT_NONFATAL_FAILURE cannot reference local
// non-static variables; it carries the answer out of that statement.
int gAnswer;

// Writes a one-line file so that the dialog answers naming it point at a path that exists.
void touch(const std::string& p)
{
    std::ofstream(p) << "x\n";
}

}  // namespace

TEST(Headless, ScriptAnswersAndTheTranscriptKeepsExactStrings)
{
    // Expectations are consumed in order, each by the next prompt shown. The pattern is matched
    // against part of the caption or the text, and an empty pattern accepts any prompt of that
    // kind.
    headless::Script script;
    script.expectMessageBox("LOAD FILES", IDYES)
        .expectMessageBox("could not open", IDOK)
        .expectInput("meniscus", "6.1")
        .expectInput("", "123456789012345678")
        .expectInputCancel("enter float");
    TWindow w(nullptr, "Sedimentation Analysis");
    w.Create();

    EXPECT_EQ(MessageBox(w.HWindow, "load every n'th file?", "LOAD FILES", MB_YESNO | MB_ICONQUESTION), IDYES);
    EXPECT_EQ(MessageBoxExA(nullptr, "\n\aAttention: could not open x.dat", "Error", MB_OK | MB_ICONINFORMATION, 0),
              IDOK);
    char buf[15] = "2.500000";
    // The buffer holds 15 bytes, so the edit line takes at most 14 characters plus the terminator.
    TInputDialog d(&w, "enter float", "meniscus (cm):", buf, 15);
    EXPECT_EQ(d.Execute(), IDOK);
    EXPECT_STREQ(buf, "6.1");
    // The scripted 18-digit answer is cut to the 14 characters the buffer allows.
    EXPECT_EQ(d.Execute(), IDOK);
    EXPECT_STREQ(buf, "12345678901234");  // the edit line holds 14 characters
    // A cancelled input leaves the buffer as it was.
    EXPECT_EQ(d.Execute(), IDCANCEL);
    EXPECT_STREQ(buf, "12345678901234");
    MessageBeep(MB_ICONASTERISK);
    w.SetCaption("Sedimentation Analysis - run1");
    // Zero pending means every scripted expectation was used.
    EXPECT_EQ(script.pending(), 0u);

    // Each line gives caption, then text, then the flags by name and the answer. Control
    // characters are escaped ("\\n", "\\x07" for the bell), Input lines show the buffer's contents
    // before the answer, and beeps and caption changes are recorded too.
    std::vector<std::string> expected = {
        "MessageBox \"LOAD FILES\" \"load every n'th file?\" MB_YESNO|MB_ICONQUESTION -> IDYES",
        "MessageBox \"Error\" \"\\n\\x07Attention: could not open x.dat\" MB_OK|MB_ICONINFORMATION -> IDOK",
        "Input \"enter float\" \"meniscus (cm):\" \"2.500000\" -> \"6.1\"",
        "Input \"enter float\" \"meniscus (cm):\" \"6.1\" -> \"12345678901234\"",
        "Input \"enter float\" \"meniscus (cm):\" \"12345678901234\" -> IDCANCEL",
        "MessageBeep MB_ICONASTERISK",
        "Caption \"Sedimentation Analysis - run1\"",
    };
    EXPECT_EQ(script.lines(), expected);
}

TEST(Headless, AnUnexpectedPromptFailsTheTestWithItsText)
{
    // With no script, any prompt fails the test and gets IDNO.
    EXPECT_NONFATAL_FAILURE(gAnswer = MessageBox(nullptr, "file not found", "ERROR", MB_YESNO),
                            "unexpected MessageBox \"ERROR\" \"file not found\" MB_YESNO");
    EXPECT_EQ(gAnswer, IDNO);  // the way out that changes nothing
    // Here the prompt does not match the next expectation: it fails the test, names what was
    // expected, and OK/Cancel gets IDCANCEL.
    EXPECT_NONFATAL_FAILURE(
        {
            headless::Script s;
            s.expectMessageBox("SAVE", IDYES);
            gAnswer = MessageBox(nullptr, "overwrite?", "ATTENTION", MB_OKCANCEL);
            MessageBox(nullptr, "save?", "SAVE", MB_YESNO);
        },
        "next expected: MessageBox matching \"SAVE\"");
    EXPECT_EQ(gAnswer, IDCANCEL);
    // An expectation still queued when the Script is destroyed fails the test.
    EXPECT_NONFATAL_FAILURE(
        {
            headless::Script s;
            s.expectMessageBox("SAVE", IDYES);
        },
        "expected but never shown: MessageBox matching \"SAVE\"");

    // The unattended run presses the default button and keeps the text shown.
    headless::setPolicy(headless::Policy::DefaultAnswers);
    // The default button is the first one unless MB_DEFBUTTON2 selects the second, IDNO here.
    EXPECT_EQ(MessageBox(nullptr, "go on?", "", MB_YESNO), IDYES);
    EXPECT_EQ(MessageBox(nullptr, "go on?", "", MB_YESNOCANCEL | MB_DEFBUTTON2), IDNO);
    char buf[15] = "1.000000";
    // The unattended input dialog answers OK and keeps the buffer's text.
    EXPECT_EQ(TInputDialog(nullptr, "t", "p", buf, 15).Execute(), IDOK);
    EXPECT_STREQ(buf, "1.000000");
}

// A test that reads a transcript line that is not there fails with what was
// missing instead of reading past the end.
TEST(Headless, AMissingTranscriptLineFailsTheTest)
{
    headless::Script script;
    script.expectMessageBox("", IDOK);
    MessageBox(nullptr, "one", "", MB_OK);
    // Index 1 is past the single recorded line; the failure reports the index counted from one and
    // how many lines there are.
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(script.lines()[1], ""), "no transcript line 2 (1 lines)");
    EXPECT_EQ(script.lines()[0], "MessageBox \"\" \"one\" MB_OK -> IDOK");
    headless::Script empty;
    // back() on an empty transcript reports that no line exists at all.
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(empty.lines().back(), ""), "no transcript line at all");
}

TEST(FileDialogs, BufferFormsChecksAndTheCurrentFolder)
{
    const TempFolder folder("morvex_dialog");
    const std::string dir = folder.path;
    touch(dir + "/a.ra1");
    touch(dir + "/b.ra2");
    // The starting folder is kept so it can be restored, since the open dialog changes the
    // process's working folder.
    char start[4096];
    ASSERT_TRUE(getcwd(start, sizeof start));

    headless::Script script;
    // The five expectations are consumed in order by the two opens, the undersized open, the save
    // and the cancelled save below.
    script.expectOpenFile("select files", {dir + "/a.ra1", dir + "/b.ra2"})
        .expectOpenFile("select files", {dir + "/a.ra1"})
        .expectOpenFile("", {dir + "/a.ra1", dir + "/b.ra2"})
        .expectSaveFile("save fit", dir + "/fit")
        .expectFileCancel("");

    char files[128000] = "";
    OPENFILENAME ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.lpstrFilter = "All Files (*.*)\0*.*\0\0";
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = files;
    ofn.nMaxFile = sizeof files;
    ofn.lpstrInitialDir = "c:\\data";
    ofn.lpstrTitle = "select files";
    ofn.Flags = 0x81A00;
    ofn.lpstrDefExt = "*";
    ASSERT_TRUE(GetOpenFileName(&ofn));
    // folder NUL name NUL name NUL NUL
    std::string expect = dir + '\0' + "a.ra1" + '\0' + "b.ra2" + '\0' + '\0';
    // With several files chosen, the buffer holds the folder, each bare name, and an extra NUL
    // that ends the list.
    EXPECT_EQ(std::string(files, expect.size()), expect);
    // nFileOffset points past the folder and its NUL, at the first name.
    EXPECT_EQ(ofn.nFileOffset, dir.size() + 1);
    char now[4096];
    ASSERT_TRUE(getcwd(now, sizeof now));
    EXPECT_EQ(std::string(now), dir);  // the dialog left the process in the folder chosen

    // A single file comes back as one full path; nFileOffset points past the last '/', and
    // nFileExtension points just after the dot.
    ASSERT_TRUE(GetOpenFileName(&ofn));
    EXPECT_STREQ(files, (dir + "/a.ra1").c_str());
    EXPECT_EQ(ofn.nFileOffset, dir.size() + 1);
    EXPECT_EQ(std::string(files + ofn.nFileExtension), "ra1");

    // A buffer too small fails with the size needed in its first two bytes.
    char small[20];
    ofn.lpstrFile = small;
    ofn.nMaxFile = sizeof small;
    // This call consumes the third expectation, whose empty title matches any title.
    EXPECT_FALSE(GetOpenFileName(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
    WORD need;
    std::memcpy(&need, small, 2);
    // The needed size is the folder and its NUL, "a.ra1" and "b.ra2" with their NULs (6 each), and
    // the final NUL: for a 20-character folder, 34.
    EXPECT_EQ(need, dir.size() + 1 + 6 + 6 + 1);

    // The save dialog adds the default extension.
    char name[260] = "";
    OPENFILENAME sfn{};
    sfn.lpstrFile = name;
    sfn.nMaxFile = sizeof name;
    sfn.lpstrTitle = "save fit";
    sfn.Flags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT;
    sfn.lpstrDefExt = "dat";
    ASSERT_TRUE(GetSaveFileName(&sfn));
    // "fit" has no extension, so lpstrDefExt "dat" is appended.
    EXPECT_STREQ(name, (dir + "/fit.dat").c_str());
    // A cancel returns FALSE with extended error 0, which tells it apart from a failure; the name
    // is left in the buffer.
    EXPECT_FALSE(GetSaveFileName(&sfn));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_STREQ(name, (dir + "/fit.dat").c_str());

    std::vector<std::string> lines = script.lines();
    ASSERT_EQ(lines.size(), 5u);
    // Each OpenFile line gives the title, the initial folder with its backslash escaped, the
    // buffer's prior contents, and the chosen paths.
    EXPECT_EQ(lines[0], "OpenFile \"select files\" \"c:\\\\data\" \"\" -> \"" + dir + "/a.ra1\" \"" + dir + "/b.ra2\"");
    EXPECT_EQ(lines[3], "SaveFile \"save fit\" \"\" \"\" -> \"" + dir + "/fit.dat\"");
    // The second save shows the previous result as the buffer's prior contents.
    EXPECT_EQ(lines[4], "SaveFile \"save fit\" \"\" \"" + dir + "/fit.dat\" -> IDCANCEL");

    // A file that must exist but does not is refused.
    ofn.lpstrFile = files;
    ofn.nMaxFile = sizeof files;
    // A scripted answer naming a file that does not exist fails the test with that path, and the
    // dialog returns FALSE.
    EXPECT_NONFATAL_FAILURE(
        {
            headless::Script s;
            s.expectOpenFile("", {"/no/such/file.ra1"});
            gAnswer = GetOpenFileName(&ofn);
        },
        "no such file or folder: /no/such/file.ra1");
    EXPECT_EQ(gAnswer, FALSE);
    // The working folder is restored before the temporary folder is removed, so later tests do not
    // run inside a deleted folder.
    ASSERT_EQ(chdir(start), 0);
}

TEST(Menus, ChangedByCommandIdAndTranscribed)
{
    headless::Script script;
    TWindow w(nullptr, "main");
    w.Create();
    HMENU bar = CreateMenu();
    HMENU data = CreatePopupMenu();
    AppendMenu(data, MF_STRING, 200, "&Load New Files");
    AppendMenu(data, MF_SEPARATOR, 0, nullptr);
    AppendMenu(data, MF_STRING | MF_CHECKED, 217, "Fit &M and s");
    HMENU plots = CreatePopupMenu();
    AppendMenu(plots, MF_STRING, 1123, "PLOKA plot");
    AppendMenu(data, MF_POPUP, UINT_PTR(plots), "&Plots");
    AppendMenu(bar, MF_POPUP, UINT_PTR(data), "&Data");
    ASSERT_TRUE(w.SetMenu(bar));
    EXPECT_TRUE(script.lines().empty());  // building the bar is no change

    // CheckMenuItem returns the previous state: checked the first time, unchecked on the repeat.
    // The lookup by command id searches the popups under the bar.
    EXPECT_EQ(CheckMenuItem(w.GetMenu(), 217, MF_BYCOMMAND | MF_UNCHECKED), MF_CHECKED);
    EXPECT_EQ(CheckMenuItem(w.GetMenu(), 217, MF_BYCOMMAND | MF_UNCHECKED), MF_UNCHECKED);
    // EnableMenuItem also returns the state the item had before.
    EXPECT_EQ(EnableMenuItem(bar, 200, MF_BYCOMMAND | MF_GRAYED), BOOL(MF_ENABLED));
    EXPECT_EQ(GetMenuState(bar, 200, MF_BYCOMMAND), MF_GRAYED);
    EXPECT_TRUE(DeleteMenu(bar, 1123, MF_BYCOMMAND));  // found in a submenu of a submenu
    // A command id that is not found gives 0xFFFFFFFF, both for state queries and for changes such
    // as checking id 999.
    EXPECT_EQ(GetMenuState(bar, 1123, MF_BYCOMMAND), 0xFFFFFFFFu);
    EXPECT_EQ(CheckMenuItem(bar, 999, MF_BYCOMMAND | MF_CHECKED), 0xFFFFFFFFu);

    HMENU flo = CreatePopupMenu();
    AppendMenu(flo, MF_STRING, 1103, "ctot");
    // Position 1 places the new popup after "&Data", so the bar then holds two items.
    EXPECT_TRUE(InsertMenu(bar, 1, MF_BYPOSITION | MF_POPUP, UINT_PTR(flo), "&FloTools"));
    EXPECT_EQ(GetMenuItemCount(bar), 2);
    EXPECT_EQ(GetMenuItemID(GetSubMenu(bar, 1), 0), 1103u);
    EXPECT_TRUE(RemoveMenu(bar, 1, MF_BYPOSITION));
    EXPECT_EQ(GetMenuItemCount(bar), 1);
    // RemoveMenu detaches the popup but leaves its items, so it still has to be destroyed.
    EXPECT_EQ(GetMenuItemCount(flo), 1);  // removed, not destroyed
    EXPECT_TRUE(DestroyMenu(flo));

    // Only changes that take effect are recorded, each with its command id and item text. The
    // repeated uncheck, the lookups and the call on the unknown id add no line.
    std::vector<std::string> expected = {
        "Menu check 217 \"Fit &M and s\" MF_UNCHECKED",
        "Menu enable 200 \"&Load New Files\" MF_GRAYED",
        "Menu delete 1123 \"PLOKA plot\"",
        "Menu insert popup \"&FloTools\"",
        "Menu remove popup \"&FloTools\"",
    };
    EXPECT_EQ(script.lines(), expected);
}
