#include "ui/unitDateField.h"

#include "app/unitMessages.h"
#include "platform/platformDateTime.h"
#include "ui/unitImages.h"

#include <QAction>
#include <QCalendarWidget>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QShowEvent>
#include <QValidator>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString kFallbackFormat = u"dd.MM.yyyy"_s;

// Runs of a format letter shortened to one: "d" and "M" read one or two digits.
QString parsingFormat(const QString& format)
{
    QString result;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if ((c == u'd' || c == u'M') && i + 1 < format.size() && format.at(i + 1) == c) continue;
        result.append(c);
    }
    return result;
}

bool inRange(QDate date)
{
    return date.isValid() && date >= TDateField::kMinimumDate && date <= TDateField::kMaximumDate;
}

// The field's text read in its format: a whole date, or day and month in the fixed year.
QDate readField(const QString& text, const QString& format, int fixedYear)
{
    return fixedYear != 0 ? ParseDayMonthField(text, format, fixedYear) : ParseDateField(text, format);
}

// Whole dates only; while typing, digits and the format's separators may stand half done. Letters
// and other characters are refused at once.
class TDateValidator : public QValidator {
public:
    TDateValidator(const QString& format, int fixedYear, QObject* parent)
        : QValidator(parent), mFormat(format), mFixedYear(fixedYear)
    {
        for (const QChar c : format)
            if (!c.isLetter() && !mSeparators.contains(c)) mSeparators.append(c);
    }

    State validate(QString& input, int&) const override
    {
        const QString text = input.trimmed();
        if (text.isEmpty() || inRange(readField(text, mFormat, mFixedYear))) return Acceptable;
        if (text.size() > mFormat.size() + 2) return Invalid;
        for (const QChar c : text)
            if (!c.isDigit() && !mSeparators.contains(c) && c != u' ') return Invalid;
        return Intermediate;
    }

private:
    QString mFormat;
    int mFixedYear = 0;
    QString mSeparators;
};

} // namespace

QString DateFieldFormat(const QLocale& locale)
{
    const QString shortFormat = locale.dateFormat(QLocale::ShortFormat);
    if (shortFormat.contains(u'\'') || shortFormat.contains(u"MMM"_s) || shortFormat.contains(u"ddd"_s) ||
        !shortFormat.contains(u'd') || !shortFormat.contains(u'M') || !shortFormat.contains(u'y'))
        return kFallbackFormat;
    QString format;
    for (qsizetype i = 0; i < shortFormat.size(); ++i) {
        const QChar c = shortFormat.at(i);
        if (c != u'y') {
            format.append(c);
            continue;
        }
        while (i + 1 < shortFormat.size() && shortFormat.at(i + 1) == u'y') ++i;
        format.append(u"yyyy"_s);
    }
    return format;
}

QDate ParseDateField(const QString& text, const QString& format)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return {};
    const QDate date = QDate::fromString(trimmed, parsingFormat(format));
    // Years are typed in full: "1.2.90" is no date in a four-digit field.
    if (!date.isValid() || date.year() < 1000) return {};
    return date;
}

QString DayMonthFormat(const QString& format)
{
    const qsizetype first = format.indexOf(u'y');
    if (first < 0) return format;
    qsizetype last = first;
    while (last + 1 < format.size() && format.at(last + 1) == u'y') ++last;
    qsizetype begin = first;
    qsizetype end = last + 1;
    if (first == 0) {
        while (end < format.size() && !format.at(end).isLetter()) ++end;
    } else {
        while (begin > 0 && !format.at(begin - 1).isLetter()) --begin;
    }
    return format.left(begin) + format.mid(end);
}

QDate ParseDayMonthField(const QString& text, const QString& format, int year)
{
    QString trimmed = text.trimmed();
    // "17.05." as Germans write it: a separator after the month that the format lacks.
    while (!trimmed.isEmpty() && !trimmed.back().isLetterOrNumber() && !format.endsWith(trimmed.back()))
        trimmed.chop(1);
    if (trimmed.isEmpty()) return {};
    // Read with the year added, so 29 February is a day (a year-less read takes 1900, no leap year).
    return QDate::fromString(trimmed + u'|' + QString::number(year), parsingFormat(format) + u"|yyyy"_s);
}

TDateField::TDateField(QWidget* parent) : QLineEdit(parent)
{
    mCalendarAction = addAction(ActionIcon(u"calendar_24"_s), QLineEdit::TrailingPosition);
    // Unnamed: its hint is the message table's, not a window text to translate.
    connect(mCalendarAction, &QAction::triggered, this, &TDateField::showCalendar);
    applyLocale();
}

void TDateField::applyLocale()
{
    // The date shown so far is shown again in the new format.
    const QDate shown = mFormat.isEmpty() ? QDate() : date();
    const bool wasEmpty = isEmpty();
    mFormat = DateFieldFormat(locale());
    if (mFixedYear != 0) mFormat = DayMonthFormat(mFormat);
    delete validator();
    setValidator(new TDateValidator(mFormat, mFixedYear, this));
    if (shown.isValid() || wasEmpty) setDate(shown);
    // Room for the longest date of the format, the calendar button and the frame.
    const int textWidth = fontMetrics().horizontalAdvance(locale().toString(QDate(2000, 12, 28), mFormat));
    setMinimumWidth(textWidth + 48);
    if (mCalendar) mCalendar->setLocale(locale());
    updateTexts();
}

TDateField::~TDateField() = default;

QDate TDateField::date() const
{
    const QDate date = readField(text(), mFormat, mFixedYear);
    return inRange(date) ? date : QDate();
}

void TDateField::setDate(QDate date)
{
    setText(inRange(date) ? locale().toString(date, mFormat) : QString());
}

void TDateField::setFixedYear(int year)
{
    if (year == mFixedYear) return;
    const QDate shown = date();
    const bool keepText = !shown.isValid() && !isEmpty(); // text that is no date stays as typed
    const QString typed = text();
    mFixedYear = year;
    applyLocale();
    if (keepText) {
        setText(typed);
    } else if (shown.isValid() && year != 0) {
        setDate(shown);
    } else if (shown.isValid()) {
        // The day and month stay; the year's place is left empty with the cursor in it.
        const QString whole = locale().toString(shown, mFormat);
        const QString yearText = locale().toString(shown, u"yyyy"_s);
        const qsizetype at = whole.lastIndexOf(yearText);
        setText(at < 0 ? whole : whole.left(at) + whole.mid(at + yearText.size()));
        setCursorPosition(at < 0 ? int(text().size()) : int(at));
    }
}

bool TDateField::isValid() const
{
    return isEmpty() || date().isValid();
}

QString TDateField::example() const
{
    return locale().toString(QDate(1990, 12, 31), mFormat);
}

QString TDateField::invalidMessage() const
{
    return FormatMessage(LoadMessage(mFixedYear != 0 ? "msgInvalidDayMonth"_ba : "msgInvalidDate"_ba),
                         {text().trimmed(), example()});
}

QDate TDateField::calendarStart() const
{
    const QDate today = DateTime::ToQDate(Clock::Today());
    if (const QDate shown = date(); shown.isValid()) {
        if (mFixedYear == 0) return shown;
        // Day and month are picked in this year's calendar (29 February of a common year: the 28th).
        const QDate first(today.year(), shown.month(), 1);
        return first.addDays(std::min(shown.day(), first.daysInMonth()) - 1);
    }
    if (mFixedYear == 0 && inRange(mCalendarStart)) return mCalendarStart;
    return today;
}

void TDateField::showEvent(QShowEvent* event)
{
    QLineEdit::showEvent(event);
    updateTexts();
}

void TDateField::updateTexts()
{
    // Not before the field is shown: a window records its design texts when it is made, and this
    // text is the message table's, in every language already.
    if (isVisible()) setPlaceholderText(FormatMessage(LoadMessage("msgDateNotSet"_ba), {example()}));
    mCalendarAction->setToolTip(LoadMessage("msgPickDate"_ba));
    if (mCalendar) mCalendar->setAccessibleName(LoadMessage("msgPickDate"_ba));
}

void TDateField::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) updateTexts();
    if (event->type() == QEvent::LocaleChange) applyLocale();
}

void TDateField::createCalendar()
{
    if (mPopup) return;
    mPopup = new QFrame(this, Qt::Popup);
    mPopup->setObjectName(u"qt_datefield_popup"_s);
    mPopup->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(mPopup);
    layout->setContentsMargins(1, 1, 1, 1);
    mCalendar = new QCalendarWidget(mPopup);
    mCalendar->setObjectName(u"qt_datefield_calendar"_s);
    mCalendar->setLocale(locale());
    mCalendar->setDateRange(kMinimumDate, kMaximumDate);
    mCalendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    layout->addWidget(mCalendar);
    connect(mCalendar, &QCalendarWidget::clicked, this, &TDateField::pick);
    connect(mCalendar, &QCalendarWidget::activated, this, &TDateField::pick);
    updateTexts();
}

void TDateField::showCalendar()
{
    createCalendar();
    const QDate start = calendarStart();
    mCalendar->setSelectedDate(start);
    mCalendar->setCurrentPage(start.year(), start.month());
    mPopup->adjustSize();
    // Below the field, or above it where the screen ends.
    QPoint at = mapToGlobal(QPoint(0, height()));
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        if (at.y() + mPopup->height() > area.bottom()) at.setY(mapToGlobal(QPoint(0, 0)).y() - mPopup->height());
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - mPopup->width())));
    }
    mPopup->move(at);
    mPopup->show();
    mCalendar->setFocus();
}

void TDateField::hideCalendar()
{
    if (mPopup) mPopup->hide();
}

bool TDateField::calendarShown() const
{
    return mPopup && mPopup->isVisible();
}

void TDateField::pick(QDate date)
{
    setDate(date);
    hideCalendar();
    setFocus();
    emit datePicked(date);
}

void TDateField::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F4 || (event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier))) {
        showCalendar();
        return;
    }
    QLineEdit::keyPressEvent(event);
}
