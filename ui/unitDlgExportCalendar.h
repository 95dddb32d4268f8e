#pragma once
// The choices of "Export Calendar...": how many years of holidays, and whose.

#include <QDialog>
#include <QStringList>

class QListWidget;
class QSpinBox;

class TdlgExportCalendar : public QDialog {
public:
    // known: the calendar's countries; chosen: those checked at first.
    TdlgExportCalendar(const QStringList& known, const QStringList& chosen, int years,
                       QWidget* parent = nullptr);

    int years() const;
    QStringList countries() const;

    QSpinBox* seYears = nullptr;
    QListWidget* lbCountries = nullptr;
};
