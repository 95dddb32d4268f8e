#pragma once
// The date field of the editors: a date is typed whole, in the short date format of the field's
// locale (the user's, unless set) with the year in full, or picked from a calendar that drops down from the field. An empty field holds no
// date and says so. Text that is no date stays in the field as typed, so the editor can refuse it
// with a message instead of quietly storing another day.

#include <QDate>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QString>

class QCalendarWidget;
class QFrame;

// The format of the date fields for locale: its short date format with the year in four digits
// (a birthday's century matters); "dd.MM.yyyy" when the short format holds names or quoted text.
QString DateFieldFormat(const QLocale& locale);
// text read in format, with days and months of one or two digits; a null date when the text is
// no date of the calendar.
QDate ParseDateField(const QString& text, const QString& format);
// format without its year and the separator beside it: "dd.MM.yyyy" gives "dd.MM", "M/d/yyyy"
// "M/d", "yyyy-MM-dd" "MM-dd".
QString DayMonthFormat(const QString& format);
// Day and month read in a format without a year, the date set in year; null when that year has
// no such day.
QDate ParseDayMonthField(const QString& text, const QString& format, int year);

class TDateField : public QLineEdit {
    Q_OBJECT

public:
    // The calendar before the Gregorian change in Britain is nobody's birthday in this program.
    static inline const QDate kMinimumDate{1752, 9, 14};
    static inline const QDate kMaximumDate{9999, 12, 31};

    explicit TDateField(QWidget* parent = nullptr);
    ~TDateField() override;

    // The date in the field; null when it is empty or its text is no date.
    QDate date() const;
    // Shows date in the field's format; a null date empties the field.
    void setDate(QDate date);
    // Day and month only (a birthday whose year nobody knows): the field shows and reads them
    // without a year, and its date lies in year, which should be a leap year so that 29 February
    // stands. 0 asks for the whole date again: a day and month shown stay, with the year left
    // to type at the cursor.
    void setFixedYear(int year);
    int fixedYear() const { return mFixedYear; }
    bool isEmpty() const { return text().trimmed().isEmpty(); }
    // Whether the field is empty or holds a date within the range; false for anything else.
    bool isValid() const;
    // The format typed and shown.
    QString displayFormat() const { return mFormat; }
    // A sample of the format (the last day of 1990, without its year while that is fixed) for
    // messages.
    QString example() const;
    // The message that refuses the field's text, in the user's language.
    QString invalidMessage() const;

    // Where the calendar opens while the field holds no date; today when not set.
    void setCalendarStart(QDate date) { mCalendarStart = date; }
    QDate calendarStart() const;
    // Drops the calendar down below the field (also Alt+Down and F4).
    void showCalendar();
    void hideCalendar();
    bool calendarShown() const;
    QCalendarWidget* calendar() const { return mCalendar; }

signals:
    // A day was chosen in the calendar.
    void datePicked(QDate date);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void applyLocale();
    void updateTexts();
    void createCalendar();
    void pick(QDate date);

    QString mFormat; // as typed and shown: without the year while the year is fixed
    int mFixedYear = 0;
    QDate mCalendarStart;
    QAction* mCalendarAction = nullptr;
    QPointer<QFrame> mPopup;
    QCalendarWidget* mCalendar = nullptr;
};
