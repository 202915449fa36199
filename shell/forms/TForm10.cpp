#include "TForm10.h"

#include <algorithm>

#include <QApplication>
#include <QHeaderView>
#include <QPointer>
#include <QStyle>
#include <QVBoxLayout>

#include "FormRegistry.h"
#include "TForm20.h"
#include "company/Data.h"

namespace travesa::shell {

namespace {

// The editor while it is open; each opening after a close makes a new one.
QPointer<TForm20>& editor() {
    static QPointer<TForm20> form;
    return form;
}

constexpr int kWidths[13] = {27, 6, 25, 7, 68, 78, 75, 85, 88, 64, 64, 135, 69};
const char* const kTitles[13] = {"", "", "", "", "Nombre", "Serie", "F Inicial", "F Final",
                                 "Cant.", "Folio", "Expedidos", "Tipo", ""};

// A column as wide as its given width, or as its title needs at the font in
// use (a larger desktop font would clip "Expedidos").
int columnWidth(const QTableWidget* grid, int c) {
    return std::max(kWidths[c], grid->fontMetrics().horizontalAdvance(QString::fromUtf8(kTitles[c])) + 12);
}

}  // namespace

TForm10::TForm10() {
    setObjectName("TForm10");
    setWindowTitle("Mis Series y Folios");
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
    series_ = std::make_unique<SeriesSettings>(*Data, defaultPrompter());

    ActionToolBar1 = new QToolBar(this);
    ActionToolBar1->setObjectName("ActionToolBar1");
    ActionToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    Action1 = ActionToolBar1->addAction("&Agregar Serie/Folio");
    Action1->setObjectName("Action1");
    Action2 = ActionToolBar1->addAction("A&ctualizar");
    Action2->setObjectName("Action2");
    connect(Action1, &QAction::triggered, this, &TForm10::Action1Execute);
    connect(Action2, &QAction::triggered, this, &TForm10::Action2Execute);

    StringGrid1 = new QTableWidget(1, 13, this);
    StringGrid1->setObjectName("StringGrid1");
    StringGrid1->horizontalHeader()->hide();
    StringGrid1->verticalHeader()->hide();
    StringGrid1->verticalHeader()->setDefaultSectionSize(20);
    StringGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setShowGrid(true);
    int total = 0;
    for (int c = 0; c < 13; ++c) {
        StringGrid1->setColumnWidth(c, columnWidth(StringGrid1, c));
        total += StringGrid1->columnWidth(c);
    }
    connect(StringGrid1, &QTableWidget::cellClicked, this, &TForm10::StringGrid1MouseUp);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ActionToolBar1);
    layout->addWidget(StringGrid1);
    resize(total + 50, 320);
    centerOnScreen(this);
    FormCreate();
}

void TForm10::FormCreate() { Action2Execute(); }

void TForm10::Action2Execute() {
    const std::vector<SerieRow> rows = series_->rows();
    StringGrid1->clearContents();
    StringGrid1->setRowCount(static_cast<int>(rows.size()) + 1);
    auto cell = [this](int r, int c, const QString& text) {
        auto* item = new QTableWidgetItem(text);
        if (c >= 4) item->setTextAlignment(Qt::AlignCenter);
        StringGrid1->setItem(r, c, item);
        return item;
    };
    for (int c = 0; c < 13; ++c) {
        QTableWidgetItem* t = cell(0, c, kTitles[c]);
        t->setBackground(Qt::black);
        t->setForeground(Qt::white);
    }
    const QIcon serieIcon = style()->standardIcon(QStyle::SP_FileIcon);
    const QIcon deleteIcon = style()->standardIcon(QStyle::SP_TrashIcon);
    for (size_t i = 0; i < rows.size(); ++i) {
        const int r = static_cast<int>(i) + 1;
        const SerieRow& s = rows[i];
        cell(r, 0, {})->setIcon(serieIcon);
        cell(r, 1, {});
        QTableWidgetItem* del = cell(r, 2, {});
        del->setIcon(deleteIcon);
        del->setToolTip("Eliminar Serie");
        cell(r, 3, {});
        cell(r, 4, QString::fromStdString(s.sucname));
        cell(r, 5, QString::fromStdString(s.serie));
        cell(r, 6, QString::number(s.fini));
        cell(r, 7, QString::number(s.fdin));
        cell(r, 8, QString::number(s.cant));
        cell(r, 9, QString::number(s.folio));
        cell(r, 10, QString::number(s.exped));
        cell(r, 11, QString::fromStdString(tipoTexto(s.tipo)));
        cell(r, 12, {});
    }
}

void TForm10::Action1Execute() {
    if (!Data->gate(Permiso::foliosagregar)) return;
    if (!editor()) {
        editor() = new TForm20(this);
        editor()->setAttribute(Qt::WA_DeleteOnClose);
        connect(editor(), &TForm20::saved, this, &TForm10::Action2Execute);
    }
    editor()->exec();
}

void TForm10::StringGrid1MouseUp(int row, int column) {
    if (column != 2 || row < 1 || row >= StringGrid1->rowCount()) return;
    if (!Data->gate(Permiso::foliosagregar)) return;
    const auto at = [this, row](int c) {
        const QTableWidgetItem* item = StringGrid1->item(row, c);
        return item ? item->text().toStdString() : std::string();
    };
    series_->remove(at(4), at(5));
    Action2Execute();
}

}  // namespace travesa::shell
