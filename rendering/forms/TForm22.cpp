#include "TForm22.h"

#include <QCloseEvent>
#include <QResizeEvent>

#include "ui/Windows.h"

namespace travesa::rendering {

TForm22::TForm22(QWidget* owner, const std::string& pdfPath)
    : QWidget(owner, Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint |
                         Qt::WindowMaximizeButtonHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint),
      pdfPath_(pdfPath) {
    setObjectName("TForm22");
    setWindowTitle("CFDViewer 1.0 - QXV");
    replaceControl();
    FormCreate();
    ui::centerOnScreen(this, true);
}

TForm22::~TForm22() { freeControl(); }

void TForm22::freeControl() {
    delete AcroPDF1;
    AcroPDF1 = nullptr;
    delete document_;
    document_ = nullptr;
}

// A new reader control over the file as it is on disk now.
void TForm22::replaceControl() {
    freeControl();
    document_ = new QPdfDocument(this);
    document_->load(QString::fromStdString(pdfPath_));
    AcroPDF1 = new QPdfView(this);
    AcroPDF1->setObjectName("AcroPDF1");
    AcroPDF1->setPageMode(QPdfView::PageMode::MultiPage);
    AcroPDF1->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    AcroPDF1->setDocument(document_);
}

void TForm22::FormCreate() {
    replaceControl();
    resize(800, 600);
    AcroPDF1->hide();
    AcroPDF1->setGeometry(0, 0, width() - 10, height() - 10);
    AcroPDF1->show();
    created_ = true;
}

void TForm22::FormResize() {
    if (!created_) return;
    replaceControl();
    AcroPDF1->hide();
    AcroPDF1->setGeometry(0, 0, width() - 10, height() - 35);
    AcroPDF1->show();
}

void TForm22::FormClose() { freeControl(); }

void TForm22::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (event->oldSize() != event->size() && event->oldSize().isValid()) FormResize();
}

void TForm22::closeEvent(QCloseEvent* event) {
    FormClose();
    QWidget::closeEvent(event);
}

}  // namespace travesa::rendering
