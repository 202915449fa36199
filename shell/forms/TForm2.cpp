#include "TForm2.h"

#include "FormRegistry.h"

#include <QCoreApplication>
#include <QContextMenuEvent>
#include <QSet>
#include <QShowEvent>
#include <QTimer>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

#include "company/Data.h"
#include "core/Clock.h"
#include "core/Constants.h"
#include "core/Prompter.h"
#include "issuing/Pipeline.h"
#include "shell/BrowserTree.h"
#include "shell/IssuedFiles.h"
#include "ui/OpenExternal.h"
#include "ui/QtPrompter.h"

namespace travesa::shell {

TForm2::TForm2() {
    setObjectName("TForm2");
    setWindowTitle("Mi Explorador");
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);

    DateTimePicker1 = new QDateEdit(this);
    DateTimePicker1->setObjectName("DateTimePicker1");
    DateTimePicker1->setDisplayFormat("MM/yyyy");
    DateTimePicker1->setCalendarPopup(true);
    connect(DateTimePicker1, &QDateEdit::dateChanged, this, &TForm2::DateTimePicker1Change);
    connect(DateTimePicker1, &QDateEdit::editingFinished, this, &TForm2::DateTimePicker1CloseUp);

    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName("TreeView1");
    TreeView1->setHeaderHidden(true);
    QFont treeFont("Arial Black", 7);
    treeFont.setBold(true);
    TreeView1->setFont(treeFont);
    TreeView1->setContextMenuPolicy(Qt::CustomContextMenu);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    Actualizar1 = PopupMenu1->addAction("Refrescar");
    Actualizar1->setObjectName("Actualizar1");
    verPDF1 = PopupMenu1->addAction("ver PDF");
    verPDF1->setObjectName("verPDF1");
    Cancelar1 = PopupMenu1->addAction("Cancelar");
    Cancelar1->setObjectName("Cancelar1");
    PopupMenu1->addSeparator();
    verXML1 = PopupMenu1->addAction("Copiar a...");
    verXML1->setObjectName("verXML1");
    connect(Actualizar1, &QAction::triggered, this, &TForm2::Actualizar1Click);
    connect(verPDF1, &QAction::triggered, this, &TForm2::verPDF1Click);
    connect(Cancelar1, &QAction::triggered, this, &TForm2::Cancelar1Click);
    connect(verXML1, &QAction::triggered, this, &TForm2::verXML1Click);
    connect(PopupMenu1, &QMenu::aboutToShow, this, &TForm2::PopupMenu1Popup);
    connect(TreeView1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (QTreeWidgetItem* item = TreeView1->itemAt(at)) TreeView1->setCurrentItem(item);
        PopupMenu1->popup(TreeView1->viewport()->mapToGlobal(at));
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(DateTimePicker1);
    layout->addWidget(TreeView1);
    resize(225, 270);

    // A newly issued invoice appears at once, whichever road or thread issued it.
    issuedListener_ = addIssuedListener([this, alive = alive_] {
        QMetaObject::invokeMethod(
            qApp, [this, alive] {
                if (*alive) refreshShownMonth();
            },
            Qt::QueuedConnection);
    });
    FormCreate();
}

TForm2::~TForm2() {
    *alive_ = false;
    removeIssuedListener(issuedListener_);
    // Hiding a window that is going away moves the focus, and the date
    // picker's editingFinished would then call into a form half destroyed.
    disconnect(DateTimePicker1, nullptr, this, nullptr);
}

void TForm2::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The frame is known once the window is on screen; it stays inside the
    // work area wherever it was put.
    QTimer::singleShot(0, this, [this] { keepInWorkArea(this); });
}

void TForm2::refreshShownMonth() {
    if (!Data) return;
    // The nodes the person opened stay open.
    QSet<QString> open;
    for (QTreeWidgetItemIterator it(TreeView1); *it; ++it)
        if ((*it)->isExpanded()) open.insert((*it)->text(0));
    const QDate shown = DateTimePicker1->date();
    buildTree(shown.month(), shown.year());
    for (QTreeWidgetItemIterator it(TreeView1); *it; ++it)
        if (open.contains((*it)->text(0))) (*it)->setExpanded(true);
}

int TForm2::level(const QTreeWidgetItem* item) {
    int depth = -1;
    for (; item; item = item->parent()) ++depth;
    return depth;
}

void TForm2::placeAtTheRight() {
    const QRect area = workArea();
    // 86 pixels below the top, but never under a taller main bar, which
    // would hide the month picker.
    int top = area.top() + 86;
    if (QWidget* bar = mainBarWindow()) top = std::max(top, bar->frameGeometry().bottom() + 1);
    move(area.left() + area.width() - frameGeometry().width(), top);
    keepInWorkArea(this);
}

void TForm2::FormCreate() {
    placeAtTheRight();
    pickerToToday();
    if (Data) buildTree(Data->mes, Data->anio);
}

void TForm2::pickerToToday() {
    const DateTime today = defaultClock().localNow();
    const QSignalBlocker block(DateTimePicker1);
    DateTimePicker1->setDate(QDate(today.year, today.month, today.day));
}

void TForm2::buildTree(int month, int year) {
    TreeView1->clear();
    try {
        const BrowserTree tree = buildBrowserTree(*Data, month, year);
        auto* root = new QTreeWidgetItem(TreeView1, {QString::fromStdString(tree.root)});
        for (const BrowserOffice& office : tree.offices) {
            auto* node = new QTreeWidgetItem(root, {QString::fromStdString(office.name)});
            for (const std::string& doc : office.documents)
                new QTreeWidgetItem(node, {QString::fromStdString(doc)});
        }
    } catch (const std::exception& e) {
        ui::showStandardError(e.what());
    }
}

void TForm2::Actualizar1Click() {
    if (QWidget* bar = mainBarWindow()) move(0, bar->frameGeometry().height());
    else move(0, 0);
    pickerToToday();
    if (!Data) return;
    buildTree(Data->mes, Data->anio);
    if (TreeView1->topLevelItemCount() > 0) TreeView1->setCurrentItem(TreeView1->topLevelItem(0));
}

void TForm2::DateTimePicker1Change() {
    if (!Data) return;
    const QDate picked = DateTimePicker1->date();
    try {
        if (!registerExists(*Data, picked.month(), picked.year())) {
            pickerToToday();
            return;
        }
    } catch (const std::exception& e) {
        ui::showStandardError(e.what());
        return;
    }
    buildTree(picked.month(), picked.year());
}

void TForm2::DateTimePicker1CloseUp() { DateTimePicker1Change(); }

void TForm2::PopupMenu1Popup() {
    const bool onDocument = selectedDocument() != nullptr;
    verPDF1->setEnabled(onDocument);
    verXML1->setEnabled(onDocument);
}

QTreeWidgetItem* TForm2::selectedDocument() const {
    QTreeWidgetItem* item = TreeView1->currentItem();
    return level(item) == 2 ? item : nullptr;
}

void TForm2::verPDF1Click() {
    QTreeWidgetItem* item = selectedDocument();
    if (!item || !Data) return;
    try {
        const IssuedDoc doc = issuedDoc(*Data, item->text(0).toStdString());
        if (const auto pdf = existingPdf(doc)) {
            ui::openPdf(pdf->string());
            return;
        }
        defaultPrompter().message(kNoPdfCaption, kNoPdfText, MsgIcon::Error);
    } catch (const std::exception& e) {
        ui::showStandardError(e.what());
    }
}

void TForm2::verXML1Click() {
    const auto chosen = defaultPrompter().chooseFile(TituloSistema, "Saved File (*.sav)", true, "saved.sav");
    QTreeWidgetItem* item = selectedDocument();
    if (!chosen || !item || !Data) return;
    try {
        const IssuedDoc doc = issuedDoc(*Data, item->text(0).toStdString());
        copyIssuedFiles(doc, std::filesystem::path(*chosen).parent_path());
    } catch (const std::exception&) {
        // copying is silent
    }
}

void TForm2::Cancelar1Click() { ui::openExternal(URLPortalCFDI()); }

}  // namespace travesa::shell
