#pragma once
// The person editor: name, birthday, sex, e-mail address, groups and the holidays to be
// congratulated on.

#include "data/unitOptionsList.h"
#include "model/unitGroupFilter.h" // CharactersOutsideCodePage, shared with the contacts list
#include "platform/platformDateTime.h"

#include <QDialog>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTreeView;
class TDateField;
class THolidayChoiceModel;
class THolidayList;
class TIdentity;
class TIdentityList;
class TProject;

namespace Ui {
class TdlgEditIdentity;
}

// Edits person in place on a copy, or creates a new one when person is null. On "OK" the changes
// are copied back (the list hears Changed) or the new person is added to the project's list;
// true when the list was changed.
bool EditIdentity(QWidget* parent, TProject& project, TIdentity* person);

// The editor on person itself: 1 for "OK" (person then holds the edited values), 2 for "Cancel",
// -1 when the dialog failed (written to the log; person unchanged). countryIndex: where the
// country filter starts (the main window's holiday country list).
int RunIdentityEditor(QWidget* parent, const TIdentityList& persons, const THolidayList& calendar, TIdentity& person,
                      bool existing, int countryIndex);

class TdlgEditIdentity;
// Tests: while a hook is set, each editor run shows the filled dialog, hands it to the hook instead
// of waiting for the user and ends with what the hook left (TryAccept() or accept() for "OK").
using TIdentityEditorHook = std::function<void(TdlgEditIdentity& dialog)>;
void SetIdentityEditorHook(TIdentityEditorHook hook);

class TdlgEditIdentity : public QDialog {
    Q_OBJECT

public:
    static constexpr qint64 kSearchGap = 1000;

    TdlgEditIdentity(const THolidayList& calendar, int countryIndex, QWidget* parent = nullptr);
    ~TdlgEditIdentity() override;

    // Fills the controls and the working copies; the group list from persons.
    void Fill(const TIdentity& person, const TIdentityList& persons, bool existing);
    // Writes the controls and the working copies into person (the other sex's holidays dropped).
    void WriteTo(TIdentity& person);
    // OK: refuses an empty name and an e-mail address the code page cannot hold, else accepts.
    void TryAccept();
    // Shows the rows the sex, country, category and name filters allow.
    void ApplyFilter();
    // A typed key of the holiday list's type-ahead; true when it was used.
    bool TypeAhead(const QString& text);
    QString SearchText() const { return mSearchText; }

    THolidayChoiceModel* holidayModel() const { return mModel.get(); }
    const TStringList& privateDatesCopy() const { return mPrivateDates; }
    const TStringList& holidaysCopy() const { return mHolidays; }

    QLabel* lCaption = nullptr;
    QTabWidget* pcMain = nullptr;
    QWidget* tsGeneral = nullptr;
    QWidget* tsHolidays = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    QLineEdit* editName = nullptr;
    TDateField* deBirthday = nullptr;
    QCheckBox* cbYearUnknown = nullptr;
    QComboBox* cbSex = nullptr;
    QLineEdit* editEmail = nullptr;
    QComboBox* cbGroups = nullptr;
    QTreeView* vtHolidays = nullptr;
    QComboBox* cbCountries = nullptr;
    QComboBox* cbCategories = nullptr;
    QLineEdit* editFilterName = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void takeWidgets();
    void setUpHolidayList();
    void connectFields();
    void pageChanged();
    void endDateEdit();
    void yearUnknownToggled(bool unknown);
    bool showTitleHint(const QPoint& pos, const QPoint& globalPos);

    std::unique_ptr<Ui::TdlgEditIdentity> mUi;
    TStringList mPrivateDates;
    TStringList mHolidays;
    std::unique_ptr<THolidayChoiceModel> mModel;
    QString mSearchText;
    qint64 mLastKeyTick = 0;
    bool mFirstActivation = true;
};
