// Context help: the help addresses, F1 in any window (a modal dialog too), and the "What's
// This?" click; a control without a help number asks for nothing.

#include "ui/unitContextHelp.h"

#include "net/unitServerAddress.h"

#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWhatsThis>

using namespace Qt::StringLiterals;

namespace {

// A window whose first field carries a help number through its panel, the second none.
struct TFixture {
    QList<int> Requests;
    TContextHelp Help{[this](int number) { Requests.append(number); }};
    QWidget Window;
    QWidget* Panel = new QWidget(&Window);
    QLineEdit* Numbered = new QLineEdit(Panel);
    QLineEdit* Plain = new QLineEdit(&Window);

    TFixture()
    {
        SetHelpNumber(Panel, 20);
        auto* layout = new QVBoxLayout(&Window);
        layout->addWidget(Panel);
        layout->addWidget(Plain);
        Numbered->resize(150, 24);
        Window.addAction(Help.WhatsThisAction());
        Window.show();
        Window.activateWindow();
    }
};

} // namespace

class TestContextHelp : public QObject {
    Q_OBJECT

private slots:
    void helpAddresses_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("page");
        QTest::newRow("contacts") << 10 << u"English"_s << u"help/contact_list"_s;
        QTest::newRow("support, Russian") << 160 << u"Russian"_s << u"ru/help/support"_s;
        QTest::newRow("start page") << 0 << QString() << u"help"_s;
        QTest::newRow("no page") << 150 << QString() << QString();
    }

    void helpAddresses()
    {
        QFETCH(int, number);
        QFETCH(QString, language);
        QFETCH(QString, page);
        const QString address = HelpAddress(number, language);
        if (page.isEmpty()) QVERIFY(address.isEmpty());
        else QCOMPARE(address, ServerAddress() + page);
    }

    void f1AsksForTheFocusedControl()
    {
        TFixture fixture;
        fixture.Numbered->setFocus();
        QTest::keyClick(fixture.Numbered, Qt::Key_F1);
        QCOMPARE(fixture.Requests, QList<int>{20});
        // The key is used up, not typed.
        QVERIFY(fixture.Numbered->text().isEmpty());

        fixture.Plain->setFocus();
        QTest::keyClick(fixture.Plain, Qt::Key_F1);
        QTest::keyClick(fixture.Numbered, Qt::Key_F1, Qt::ControlModifier);
        QCOMPARE(fixture.Requests, QList<int>{20});
    }

    void f1WorksInAModalDialog()
    {
        TFixture fixture;
        QDialog dialog(&fixture.Window);
        SetHelpNumber(&dialog, 110);
        auto* field = new QLineEdit(&dialog);
        QTimer::singleShot(0, &dialog, [&] {
            field->setFocus();
            QTest::keyClick(field, Qt::Key_F1);
            dialog.accept();
        });
        dialog.exec();
        QCOMPARE(fixture.Requests, QList<int>{110});
    }

    void whatsThisClickAsksOnce()
    {
        TFixture fixture;
        QVERIFY(QTest::qWaitForWindowExposed(&fixture.Window));
        QCOMPARE(fixture.Help.WhatsThisAction()->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F1));

        fixture.Help.WhatsThisAction()->trigger();
        QVERIFY(QWhatsThis::inWhatsThisMode());
        QTest::mouseClick(fixture.Numbered, Qt::LeftButton);
        QCOMPARE(fixture.Requests, QList<int>{20});
        QVERIFY(!QWhatsThis::inWhatsThisMode());

        // A click outside the mode is a plain click.
        QTest::mouseClick(fixture.Numbered, Qt::LeftButton);
        QCOMPARE(fixture.Requests, QList<int>{20});

        // A control without a page opens nothing, and the mode still ends.
        fixture.Help.WhatsThisAction()->trigger();
        QTest::mouseClick(fixture.Plain, Qt::LeftButton);
        QCOMPARE(fixture.Requests, QList<int>{20});
        QVERIFY(!QWhatsThis::inWhatsThisMode());
    }
};

QTEST_MAIN(TestContextHelp)
#include "testContextHelp.moc"
