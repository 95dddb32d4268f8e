/*
 * Builds the dialog that asks how many years of holidays to export and for which countries, and
 * reads those choices back. The constructor fills a spin box and a checkable list from the values
 * passed in. years() and countries() read the controls after the dialog has run, so they return
 * whatever the user left set.
 */
#include "ui/unitDlgExportCalendar.h"

#include "ui/unitDialogParts.h"
#include "ui/unitLocalizator.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// The language template lists the dialog's texts.
const bool registered = RegisterTranslatedWindow("dlgExportCalendar", [] {
    // No countries are needed for the texts to be listed, and 2 only seeds the year spin box.
    return std::make_unique<TdlgExportCalendar>(QStringList(), QStringList(), 2);
});
} // namespace

TdlgExportCalendar::TdlgExportCalendar(const QStringList& known, const QStringList& chosen, int years,
                                       QWidget* parent)
    : QDialog(parent)
{
    setObjectName(u"dlgExportCalendar"_s);
    setWindowTitle(u"Export Calendar"_s);
    seYears = new QSpinBox(this);
    seYears->setObjectName(u"seYears"_s);
    // A years value outside 0…100 is clamped by setValue, so 150 shows as 100 and -1 as 0.
    seYears->setRange(0, 100);
    seYears->setValue(years);
    lbCountries = new QListWidget(this);
    lbCountries->setObjectName(u"lbCountries"_s);
    for (const QString& country : known) {
        auto* item = new QListWidgetItem(country, lbCountries);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        // Matching ignores case, so "germany" in chosen checks the item "Germany"; the item keeps
        // the spelling from known, and names in chosen that are not in known are dropped.
        item->setCheckState(chosen.contains(country, Qt::CaseInsensitive) ? Qt::Checked : Qt::Unchecked);
    }

    auto* grid = new QGridLayout;
    grid->addWidget(DialogLabel("lblYears", u"Holidays for years:"_s, seYears), 0, 0);
    grid->addWidget(seYears, 0, 1, Qt::AlignLeft);
    grid->addWidget(DialogLabel("lblCountries", u"Holidays of:"_s, lbCountries), 1, 0, Qt::AlignTop);
    grid->addWidget(lbCountries, 1, 1);
    grid->setColumnStretch(1, 1);
    const TDialogButtons buttons = DialogButtons(this, "btnOK", u"OK"_s);
    connect(buttons.Accept, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons.Row);
    TranslateWindow(this);
}

int TdlgExportCalendar::years() const
{
    return seYears->value();
}

QStringList TdlgExportCalendar::countries() const
{
    // Checked items come back in list order, which is the order of known rather than of chosen;
    // the list is empty when nothing is checked.
    QStringList checked;
    for (int row = 0; row < lbCountries->count(); ++row)
        if (lbCountries->item(row)->checkState() == Qt::Checked)
            checked.append(lbCountries->item(row)->text());
    return checked;
}
