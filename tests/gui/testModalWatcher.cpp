// Modal dialogs: input still waiting when one opens is dropped; the opening and closing are
// reported.

#include "ui/unitModalWatcher.h"

#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

class TestModalWatcher : public QObject {
    Q_OBJECT

private slots:
    // Keys posted to the edit behind before exec() must be dropped, not merely delayed, while a
    // key posted once the dialog is open must still arrive.
    void pendingInputIsDroppedWhenAModalDialogOpens()
    {
        TModalWatcher watcher;
        QSignalSpy opened(&watcher, &TModalWatcher::modalOpened);
        QSignalSpy closed(&watcher, &TModalWatcher::modalClosed);
        QWidget window;
        auto* behind = new QLineEdit(&window);
        window.show();

        // Keys and a click meant for the window behind, not yet delivered.
        QCoreApplication::postEvent(behind, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, u"a"_s));
        QCoreApplication::postEvent(behind, new QKeyEvent(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, u"a"_s));
        QDialog dialog(&window);
        auto* field = new QLineEdit(&dialog);
        field->setFocus();
        // The zero timer fires inside the event loop of dialog.exec(), so key B is posted with the
        // dialog already open; the nested timer then accepts the dialog, which ends exec().
        QTimer::singleShot(0, &dialog, [&] {
            // Typed once the dialog is open: that one counts.
            QCoreApplication::postEvent(field, new QKeyEvent(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, u"b"_s));
            QTimer::singleShot(0, &dialog, &QDialog::accept);
        });
        dialog.exec();
        // Flushes anything still queued, so a key that was only held back would reach the edit
        // behind and fail the check.
        QCoreApplication::processEvents();

        QVERIFY(behind->text().isEmpty());
        QCOMPARE(field->text(), u"b"_s);
        QCOMPARE(opened.count(), 1);
        QCOMPARE(closed.count(), 1);
    }

    // A shown dialog without modality runs no loop of its own, so the key posted earlier arrives
    // during processEvents and no opening is reported.
    void modelessWindowsAreNotWatched()
    {
        TModalWatcher watcher;
        QSignalSpy opened(&watcher, &TModalWatcher::modalOpened);
        QWidget window;
        auto* field = new QLineEdit(&window);
        QCoreApplication::postEvent(field, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, u"a"_s));
        QDialog modeless;
        modeless.show();
        QCoreApplication::processEvents();
        QCOMPARE(field->text(), u"a"_s);
        QCOMPARE(opened.count(), 0);
    }
};

QTEST_MAIN(TestModalWatcher)
#include "testModalWatcher.moc"
