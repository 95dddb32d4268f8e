// The feedback form and the update dialog in a real offscreen Qt: what they show at first, what
// they refuse, and what they give back.

#include "ui/unitAutoUpdater2AlphaDialog.h"
#include "ui/unitDlgFeedback.h"

#include "ui/unitAlphaDialogs.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBrowser>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

namespace {

// Drives the feedback dialog and the update dialog offscreen. load fills a TMultiOptions index
// from INI-style text with CRLF lines. The update tests build TdlgAutoUpdate from that index, then
// read back the Checked option that accepting writes into it. The feedback tests build
// TdlgFeedback from a TFeedbackForm and check what its widgets show. They queue a scripted answer
// so the refusal message box does not wait for a user, and read the result through Values.
void load(TMultiOptions& index, const QByteArray& text)
{
    // SetText splits the text into lines, which are then read in order.
    TStringList lines;
    lines.SetText(text);
    TOptionsList* current = nullptr;
    for (const QByteArray& line : lines.Lines()) {
        // A line such as [Section_Main] looks that section up by the bytes between its first and
        // last byte. Lines before any header and empty lines are dropped because current is still
        // null or the line is skipped.
        if (line.startsWith('[')) current = index.SectionOf(line.mid(1, line.size() - 2));
        else if (current && !line.isEmpty()) current->Add(line);
    }
}

// Section_Main has no Optional key, and its second file has x in its first field. Section_Extra is
// Optional. Changes holds percent-encoded CRLFs between build markers [3] and [9], so against
// build 5 only the [9] part counts as newer.
const QByteArray kIndex = "[General]\r\nApplication Build=5\r\n"
                          "[Section_Main]\r\nDescription=Program\r\nChanges=[3]%0D%0Aold%0D%0A[9]%0D%0Anew things\r\n"
                          "File_1=10|1|||pelora\r\nFile_2=x|1|||notes.txt\r\n"
                          "[Section_Extra]\r\nDescription=Extras\r\nOptional=TRUE\r\nFile_1=7|1|||e.wav\r\n";

} // namespace

class TestInternetDialogs : public QObject {
    Q_OBJECT

private slots:
    // Clears queued and recorded dialog answers after each test so none carries over to the next.
    void cleanup() { ClearDialogAnswers(); }
    void feedbackStartsAsTheSettingsSay();
    void feedbackRefusesOnlyAnEmptyText();
    void updateDialogLists();
    void updateDialogInstallWritesChoices();
};

void TestInternetDialogs::feedbackStartsAsTheSettingsSay()
{
    TFeedbackForm remembered;
    remembered.SaveSenderInfo = true;
    remembered.SenderName = "Ann";
    remembered.SenderEmail = "ann@example.org";
    // AttachDebug is left at the form's default, and the test expects the debug box ticked with
    // it.
    TdlgFeedback dialog(remembered);
    QVERIFY(dialog.cbAttachDebug->isChecked());
    QVERIFY(dialog.cbSaveSenderInfo->isChecked());
    QCOMPARE(dialog.editSenderName->text(), u"Ann"_s);
    QCOMPARE(dialog.editSenderEmail->text(), u"ann@example.org"_s);
    QCOMPARE(dialog.editSenderName->maxLength(), 30);

    // The copy still holds Ann, yet with SaveSenderInfo off the dialog is expected to show an
    // empty name.
    TFeedbackForm forgotten = remembered;
    forgotten.SaveSenderInfo = false;
    TdlgFeedback other(forgotten);
    QVERIFY(other.editSenderName->text().isEmpty());
    QVERIFY(!other.cbSaveSenderInfo->isChecked());
}

void TestInternetDialogs::feedbackRefusesOnlyAnEmptyText()
{
    TdlgFeedback dialog(TFeedbackForm{});
    dialog.show();
    // The empty text makes accept show a message box. The queued OK answers it so the test does
    // not block.
    QueueDialogAnswer("OK");
    dialog.accept();
    QVERIFY(dialog.isVisible()); // refused
    // Exactly one message was answered, and it names the message text.
    QCOMPARE(AnsweredDialogs().size(), 1);
    QVERIFY(AnsweredDialogs().first().Text.contains(u"message text"_s));

    // Blanks alone count as text: the dialog accepts, and Values returns them untrimmed.
    dialog.memoBugDescription->setPlainText(u"   "_s);
    dialog.editSenderName->setText(u"Zoë"_s);
    dialog.cbAttachDebug->setChecked(false);
    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    const TFeedbackForm values = dialog.Values();
    QCOMPARE(values.Text, u"   "_s);
    QVERIFY(!values.AttachDebug);
    QCOMPARE(values.SenderName, "Zo\xeb"_ba); // in the ANSI code page

    // 20000 characters set from code are still cut to kMaxTextLength.
    dialog.memoBugDescription->setPlainText(QString(20000, u'x'));
    QCOMPARE(dialog.memoBugDescription->toPlainText().size(), TdlgFeedback::kMaxTextLength);
}

void TestInternetDialogs::updateDialogLists()
{
    TMultiOptions index;
    load(index, kIndex);
    TdlgAutoUpdate dialog(index, u"5"_s, false, u"English"_s);
    QCOMPARE(dialog.windowTitle(), u"Program update"_s);
    QCOMPARE(dialog.vtUpdates->topLevelItemCount(), 2);
    QTreeWidgetItem* main = dialog.vtUpdates->topLevelItem(0);
    QCOMPARE(main->text(0), u"Program"_s);
    QCOMPARE(main->text(1), u"10"_s);
    // The second file's first field is x, which the dialog shows as ?.
    QCOMPARE(main->child(1)->text(1), u"?"_s);
    QVERIFY(main->font(0).bold());
    QCOMPARE(main->data(0, Qt::CheckStateRole), QVariant()); // not optional: no check box
    QTreeWidgetItem* extra = dialog.vtUpdates->topLevelItem(1);
    QCOMPARE(extra->checkState(0), Qt::Unchecked);
    // The first row is current and shows its changes newer than build 5.
    QCOMPARE(dialog.vtUpdates->currentItem(), main);
    QVERIFY(dialog.htmlUpdates->toPlainText().contains(u"new things"_s));
    // The [3] block is not newer than build 5, so its text is left out.
    QVERIFY(!dialog.htmlUpdates->toPlainText().contains(u"old"_s));
    dialog.vtUpdates->setCurrentItem(extra);
    // Section_Extra has no Changes, so selecting it empties the browser.
    QVERIFY(dialog.htmlUpdates->toPlainText().isEmpty());
}

void TestInternetDialogs::updateDialogInstallWritesChoices()
{
    TMultiOptions index;
    load(index, kIndex);
    TdlgAutoUpdate dialog(index, u"5"_s, false, u"English"_s);
    // Accepting with the optional row unchecked writes Checked=FALSE into the shared index, which
    // the next dialog reads.
    dialog.accept();
    QCOMPARE(GetOption(*index.FindSection("Section_Extra"), "Checked"), "FALSE"_ba);

    TdlgAutoUpdate again(index, u"5"_s, false, u"English"_s);
    // Ticking the optional row before accepting writes TRUE.
    again.vtUpdates->topLevelItem(1)->setCheckState(0, Qt::Checked);
    again.accept();
    QCOMPARE(GetOption(*index.FindSection("Section_Extra"), "Checked"), "TRUE"_ba);
    // Cancel changes nothing.
    TdlgAutoUpdate declined(index, u"5"_s, false, u"English"_s);
    declined.reject();
    QCOMPARE(GetOption(*index.FindSection("Section_Extra"), "Checked"), "TRUE"_ba);
}

QTEST_MAIN(TestInternetDialogs)
#include "testInternetDialogs.moc"
