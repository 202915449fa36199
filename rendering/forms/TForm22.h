#pragma once
// "CFDViewer 1.0 - QXV": shows one PDF file (an issued invoice, a report).
// The main bar keeps one and shows it modally. A resize loads the file again,
// so a file rewritten meanwhile is shown as it is now.
#include <QPdfDocument>
#include <QPdfView>
#include <QWidget>

#include <string>

namespace travesa::rendering {

class TForm22 : public QWidget {
    Q_OBJECT
public:
    TForm22(QWidget* owner, const std::string& pdfPath);
    ~TForm22() override;

    const std::string& pdfPath() const { return pdfPath_; }
    // The reader control and the document it shows.
    QPdfView* AcroPDF1 = nullptr;
    QPdfDocument* document() const { return document_; }

public slots:
    void FormCreate();
    void FormResize();
    void FormClose();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void replaceControl();
    void freeControl();

    std::string pdfPath_;
    QPdfDocument* document_ = nullptr;
    bool created_ = false;
};

}  // namespace travesa::rendering
