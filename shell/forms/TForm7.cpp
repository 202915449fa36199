/*
 * Shows one month's invoice register in a grid, chosen by a year tab and a month tab. shownYear
 * and shownMonth derive the year and month from the tab indices, and any tab change reloads the
 * grid through cargaMes. StringGrid1DrawCell paints row 0 as the header and puts icons in columns
 * 0 to 2, while a viewport event filter shows a hint label over those columns. A click in column 1
 * copies the document's files and a click in column 2 cancels it; the PDF report and the CSV
 * export both act on the shown month. Every action that needs the company does nothing while Data
 * is null.
 */
#include "TForm7.h"

#include "FormRegistry.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QVBoxLayout>

#include <exception>

#include "company/Data.h"
#include "core/Clock.h"
#include "core/Constants.h"
#include "core/Format.h"
#include "core/Prompter.h"
#include "shell/IssuedFiles.h"
#include "shell/MonthRegister.h"
#include "shell/MonthReports.h"
#include "ui/OpenExternal.h"
#include "ui/QtPrompter.h"

namespace travesa::shell {

namespace {

// Column 3 holds the idfact key and is kept only 12 px wide because the delegate paints nothing
// there.
constexpr int kColumnWidths[9] = {32, 33, 32, 12, 133, 142, 152, 125, 125};
// Tab index i stands for month i + 1, which is what shownMonth returns.
const char* const kMonths[12] = {"Enero", "Febrero", "Marzo",      "Abril",   "Mayo",      "Junio",
                                 "Julio", "Agosto",  "Septiembre", "Octubre", "Noviembre", "Diciembre"};
// These hints are indexed by column and cover only columns 0, 1 and 2.
const char* const kHints[3] = {"Estado de la factura Vigente/Cancelada", "Copia la factura a...",
                               "Cancela la factura"};

}  // namespace

void StringGrid1DrawCell::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    const QRect r = option.rect;
    const int row = index.row(), column = index.column();
    const QString text = index.data().toString();
    painter->save();
    // Row 0 is the header row that cargaMes writes.
    if (row == 0) {
        painter->fillRect(r, Qt::black);
        painter->setPen(Qt::white);
        painter->drawText(r.adjusted(0, 2, 0, 0), Qt::AlignHCenter | Qt::AlignTop, text);
    } else {
        painter->fillRect(r, option.state & QStyle::State_Selected ? option.palette.highlight()
                                                                     : option.palette.base());
        painter->setPen(option.state & QStyle::State_Selected ? option.palette.highlightedText().color()
                                                              : option.palette.text().color());
        QStyle* style = QApplication::style();
        auto icon = [&](QStyle::StandardPixmap which) {
            style->standardIcon(which).paint(painter, QRect(r.left() + 5, r.top() + 2, 16, 16));
        };
        switch (column) {
            case 0:
                // A state of exactly "0" shows the cancel icon; any other text, empty included,
                // shows the apply icon.
                icon(text == "0" ? QStyle::SP_DialogCancelButton : QStyle::SP_DialogApplyButton);
                break;
            case 1: icon(QStyle::SP_DialogSaveButton); break;
            case 2: icon(QStyle::SP_TrashIcon); break;
            // The key stays in the item so that cancelRow can read it, but it is never painted.
            case 3: break;
            case 7:
            case 8: {
                // Text that does not parse as Money is painted as a default Money() instead.
                const QString shown = QString::fromStdString(
                    Money::parse(text.toStdString()).value_or(Money()).format("###,###,##0.00"));
                painter->drawText(r.adjusted(0, 2, -5, 0), Qt::AlignRight | Qt::AlignTop, shown);
                break;
            }
            default: painter->drawText(r.adjusted(0, 2, 0, 0), Qt::AlignHCenter | Qt::AlignTop, text);
        }
    }
    painter->setPen(painter->brush().color());
    painter->restore();
}

TForm7::TForm7() {
    setObjectName("TForm7");
    setWindowTitle("Mis Reportes");
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);

    TabControl1 = new QTabBar(this);
    TabControl1->setObjectName("TabControl1");
    TabControl1->setShape(QTabBar::RoundedSouth);
    const int thisYear = defaultClock().localNow().year;
    // The tabs run from 2009 through the later of this year and 2018, so tab index plus 2009 is
    // the year, as shownYear assumes.
    for (int y = 2009; y <= std::max(thisYear, 2018); ++y) TabControl1->addTab(QString::number(y));
    TabControl2 = new QTabBar(this);
    TabControl2->setObjectName("TabControl2");
    TabControl2->setShape(QTabBar::RoundedSouth);
    for (const char* m : kMonths) TabControl2->addTab(m);

    // The grid starts with one row, which becomes the header.
    StringGrid1 = new QTableWidget(1, 9, this);
    StringGrid1->setObjectName("StringGrid1");
    StringGrid1->horizontalHeader()->hide();
    StringGrid1->verticalHeader()->hide();
    StringGrid1->verticalHeader()->setDefaultSectionSize(20);
    for (int c = 0; c < 9; ++c) StringGrid1->setColumnWidth(c, kColumnWidths[c]);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setCursor(Qt::PointingHandCursor);
    StringGrid1->setItemDelegate(new StringGrid1DrawCell(StringGrid1));
    // Mouse tracking makes move events arrive without a button held down, and these feed the hint
    // label.
    StringGrid1->setMouseTracking(true);
    // Mouse events go to the viewport, not the table, so the filter is installed there.
    StringGrid1->viewport()->installEventFilter(this);
    StringGrid1->setContextMenuPolicy(Qt::CustomContextMenu);

    // A child of the viewport, so the viewport coordinates from the mouse event can be passed
    // straight to move().
    StaticText5 = new QLabel(StringGrid1->viewport());
    StaticText5->setObjectName("StaticText5");
    StaticText5->setFrameShape(QFrame::Box);
    StaticText5->setAutoFillBackground(true);
    QPalette hint = StaticText5->palette();
    hint.setColor(QPalette::Window, QColor(255, 255, 225));
    StaticText5->setPalette(hint);
    QFont small = StaticText5->font();
    small.setPixelSize(8);
    StaticText5->setFont(small);
    StaticText5->hide();

    GroupBox3 = new QGroupBox("Reporte mensual", this);
    GroupBox3->setObjectName("GroupBox3");
    BitBtn4 = new QPushButton("Reporte PDF", GroupBox3);
    BitBtn4->setObjectName("BitBtn4");
    (new QHBoxLayout(GroupBox3))->addWidget(BitBtn4);
    connect(BitBtn4, &QPushButton::clicked, this, &TForm7::BitBtn4Click);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    Imprimir1 = PopupMenu1->addAction(style()->standardIcon(QStyle::SP_FileIcon), "Imprimir");
    Imprimir1->setObjectName("Imprimir1");
    Exportarencvs1 = PopupMenu1->addAction(style()->standardIcon(QStyle::SP_DriveFDIcon), "Exportar a excel");
    Exportarencvs1->setObjectName("Exportarencvs1");
    // Imprimir runs the same monthly PDF as the button does.
    connect(Imprimir1, &QAction::triggered, this, &TForm7::BitBtn4Click);
    connect(Exportarencvs1, &QAction::triggered, this, &TForm7::Exportarencvs1Click);
    connect(StringGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(StringGrid1->viewport()->mapToGlobal(at)); });
    connect(StringGrid1, &QTableWidget::cellClicked, this, &TForm7::StringGrid1MouseUp);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(StringGrid1, 1);
    layout->addWidget(TabControl2);
    layout->addWidget(TabControl1);
    layout->addWidget(GroupBox3);
    resize(976, 442);

    // FormCreate sets both tab indices before currentChanged is connected, so the grid loads once,
    // from its own cargaMes call, rather than once per tab change.
    FormCreate();
    connect(TabControl1, &QTabBar::currentChanged, this, &TForm7::TabControl1Change);
    connect(TabControl2, &QTabBar::currentChanged, this, &TForm7::TabControl2Change);
    centerOnScreen(this);
}

void TForm7::FormCreate() {
    // The tabs show the month that is loaded, so copying and cancelling act on it.
    const DateTime today = defaultClock().localNow();
    // With no company loaded, the form opens on the current month and year.
    const int month = Data ? Data->mes : today.month;
    const int year = Data ? Data->anio : today.year;
    // Years before 2009 fall to tab 0 and years past the last tab fall to the last one; a loaded
    // year of 2012 selects tab 3.
    TabControl1->setCurrentIndex(std::clamp(year - 2009, 0, TabControl1->count() - 1));
    // Data->mes is expected to lie between 1 and 12.
    TabControl2->setCurrentIndex(month - 1);
    cargaMes();
    try {
        // A failure here is shown to the person, but the form still opens with the month already
        // loaded.
        if (Data) actualizaIvaIni(Data->claveEmpresa, defaultClock());
    } catch (const std::exception& e) {
        ui::showStandardError(e.what());
    }
}

void TForm7::cargaMes() {
    // clearContents removes the items while setRowCount(1) keeps only the header row, so no rows
    // from the previous month survive.
    StringGrid1->clearContents();
    StringGrid1->setRowCount(1);
    const char* headers[9] = {"", "", "", "", "RFC", "Serie/Folio", "Fecha", "Monto", "IVA"};
    for (int c = 0; c < 9; ++c) StringGrid1->setItem(0, c, new QTableWidgetItem(headers[c]));
    // Without a company only the header row is shown.
    if (!Data) return;
    try {
        const std::vector<RegisterRow> rows = loadRegister(*Data, shownMonth(), shownYear());
        // One row is added for the header, so register entry i lands in grid row i + 1.
        StringGrid1->setRowCount(static_cast<int>(rows.size()) + 1);
        int r = 1;
        for (const RegisterRow& row : rows) {
            // The copy and cancel columns get empty text because the delegate draws icons there;
            // the state goes in column 0, idfact in column 3 and serie/folio in column 5.
            const std::string cells[9] = {row.state, "", "", row.idfact, row.rfc, row.serieFolio,
                                          row.fecha, row.total, row.imp};
            for (int c = 0; c < 9; ++c) StringGrid1->setItem(r, c, new QTableWidgetItem(QString::fromStdString(cells[c])));
            ++r;
        }
    } catch (const std::exception& e) {
        ui::showStandardError(e.what());
    }
}

void TForm7::TabControl1Change() { cargaMes(); }
void TForm7::TabControl2Change() { cargaMes(); }

bool TForm7::eventFilter(QObject* watched, QEvent* event) {
    if (watched == StringGrid1->viewport() && event->type() == QEvent::MouseMove) {
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        const QModelIndex index = StringGrid1->indexAt(at);
        // A point outside any cell passes row and column -1, and the hint is then hidden.
        StringGrid1MouseMove(index.isValid() ? index.row() : -1, index.isValid() ? index.column() : -1, at);
    } else if (watched == StringGrid1->viewport() && event->type() == QEvent::Leave) {
        StaticText5->hide();
    }
    return QWidget::eventFilter(watched, event);
}

void TForm7::StringGrid1MouseMove(int row, int column, const QPoint& at) {
    // The hint appears only over data rows in columns 0 to 2; over the header or any other column
    // it is hidden.
    if (row < 1 || column < 0 || column > 2) {
        StaticText5->hide();
        return;
    }
    StaticText5->setText(kHints[column]);
    StaticText5->adjustSize();
    // The label sits 10 px right of and below the pointer, in viewport coordinates.
    StaticText5->move(at + QPoint(10, 10));
    StaticText5->show();
    StaticText5->raise();
}

void TForm7::StringGrid1MouseUp(int row, int column) {
    // Clicks on the header row are ignored.
    if (row < 1 || row >= StringGrid1->rowCount()) return;
    // Clicks in every other column, the state column included, do nothing.
    if (column == 1) copyFiles(row);
    else if (column == 2) cancelRow(row);
}

void TForm7::copyFiles(int row) {
    // Only the folder of the chosen path is used as the destination; the file name itself is not.
    const auto chosen = defaultPrompter().chooseFile(TituloSistema, "Saved File (*.sav)", true, "saved.sav");
    if (!chosen || !Data) return;
    try {
        // The document is looked up by the serie/folio text in column 5.
        const IssuedDoc doc = issuedDoc(*Data, StringGrid1->item(row, 5)->text().toStdString());
        copyIssuedFiles(doc, std::filesystem::path(*chosen).parent_path());
    } catch (const std::exception&) {
        // copying is silent
    }
}

void TForm7::cancelRow(int row) {
    if (!Data) return;
    const std::string serieFolio = StringGrid1->item(row, 5)->text().toStdString();
    const std::string idfact = StringGrid1->item(row, 3)->text().toStdString();
    try {
        // The cancel request gets the serie/folio from column 5 and the idfact from column 3 of
        // the clicked row.
        const CancelResult r = requestCancel(*Data, defaultPrompter(), defaultClock(), shownMonth(), shownYear(),
                                             serieFolio, idfact);
        if (r.openPortal) abrePortalSAT();
    } catch (const std::exception& e) {
        ui::showStandardError(e.what());
    }
    // The grid reloads whether the request succeeded or threw, so the state column shows what the
    // register now holds.
    cargaMes();
}

void TForm7::abrePortalSAT() { ui::openExternal(URLPortalCFDI()); }

void TForm7::BitBtn4Click() {
    if (!Data) return;
    try {
        // When runMonthlyPdf returns nothing, no preview is shown.
        if (const auto pdf = runMonthlyPdf(*Data, defaultPrompter(), defaultClock(), shownMonth(), shownYear()))
            showPdfPreview(pdf->string());
    } catch (const std::exception& e) {
        ui::showStandardError(e.what());
    }
}

void TForm7::Exportarencvs1Click() {
    if (!Data) return;
    try {
        runMonthCsv(*Data, defaultPrompter(), shownMonth(), shownYear());
    } catch (const std::exception& e) {
        ui::showStandardError(e.what());
    }
}

}  // namespace travesa::shell
