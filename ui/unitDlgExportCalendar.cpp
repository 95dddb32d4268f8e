#include "ui/unitDlgExportCalendar.h"

#include "app/unitMessages.h"
#include "ui/unitDialogParts.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TdlgExportCalendar::TdlgExportCalendar(const QStringList& known, const QStringList& chosen, int years, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(u"dlgExportCalendar"_s);
    setWindowTitle(LoadMessage("msgExportCalendarTitle"_ba));
    seYears = new QSpinBox(this);
    seYears->setObjectName(u"seYears"_s);
    seYears->setRange(0, 100);
    seYears->setValue(years);
    lbCountries = new QListWidget(this);
    lbCountries->setObjectName(u"lbCountries"_s);
    for (const QString& country : known) {
        auto* item = new QListWidgetItem(country, lbCountries);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(chosen.contains(country, Qt::CaseInsensitive) ? Qt::Checked : Qt::Unchecked);
    }

    auto* grid = new QGridLayout;
    grid->addWidget(DialogLabel("lblYears", LoadMessage("msgExportCalendarYears"_ba), seYears), 0, 0);
    grid->addWidget(seYears, 0, 1, Qt::AlignLeft);
    grid->addWidget(DialogLabel("lblCountries", LoadMessage("msgExportCalendarCountries"_ba), lbCountries), 1, 0,
                    Qt::AlignTop);
    grid->addWidget(lbCountries, 1, 1);
    grid->setColumnStretch(1, 1);
    const TDialogButtons buttons = DialogButtons(this, "btnOK", LoadMessage("OK"_ba));
    buttons.Cancel->setText(LoadMessage("Cancel"_ba));
    connect(buttons.Accept, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons.Row);
}

int TdlgExportCalendar::years() const
{
    return seYears->value();
}

QStringList TdlgExportCalendar::countries() const
{
    QStringList checked;
    for (int row = 0; row < lbCountries->count(); ++row)
        if (lbCountries->item(row)->checkState() == Qt::Checked) checked.append(lbCountries->item(row)->text());
    return checked;
}
