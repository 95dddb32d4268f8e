#pragma once
// The About box: the program's name, its version and build, and a link to the maker's site.

#include <QDialog>
#include <QString>

class QLabel;

// "Version: %s (Build %s)" filled in order with version and build; a missing "%s" takes nothing.
QString AboutVersionLine(const QString& format, const QString& version, const QString& build);

class TDlgAbout : public QDialog {
    Q_OBJECT

public:
    // version: "major.minor"; build: the fourth version field.
    TDlgAbout(const QString& version, const QString& build, QWidget* parent = nullptr);

    QString versionLine() const;
    QLabel* siteLink() const { return mSiteLink; }

private:
    QLabel* mVersion = nullptr;
    QLabel* mSiteLink = nullptr;
};

// Shows the About box modally with the program's version.
void ShowAbout(QWidget* parent);
