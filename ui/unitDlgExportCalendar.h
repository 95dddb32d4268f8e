#pragma once
// The choices of "Export Calendar...": how many years of holidays, and whose. Its texts come from
// the message table, so the interface language reaches them without a window section.

#include <QDialog>
#include <QStringList>

class QListWidget;
class QSpinBox;

class TdlgExportCalendar : public QDialog {
public:
    // known: the calendar's countries; chosen: those checked at first.
    TdlgExportCalendar(const QStringList& known, const QStringList& chosen, int years, QWidget* parent = nullptr);

    int years() const;
    QStringList countries() const;

    QSpinBox* seYears = nullptr;
    QListWidget* lbCountries = nullptr;
};
