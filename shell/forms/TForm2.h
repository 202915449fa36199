#pragma once
// "Mi Explorador": the issued documents of one month by office, with their
// PDF, a copy of their files and the tax authority's portal.
#include <QAction>
#include <QDateEdit>
#include <QMenu>
#include <QTreeWidget>
#include <QWidget>

#include <atomic>
#include <memory>

namespace travesa::shell {

class TForm2 : public QWidget {
    Q_OBJECT
public:
    TForm2();
    ~TForm2() override;

    QDateEdit* DateTimePicker1;
    QTreeWidget* TreeView1;
    QMenu* PopupMenu1;
    QAction* Actualizar1;  // "Refrescar"
    QAction* verPDF1;      // "ver PDF"
    QAction* Cancelar1;    // "Cancelar"
    QAction* verXML1;      // "Copiar a..."

    // Depth of a node: 0 the root, 1 an office, 2 a document.
    static int level(const QTreeWidgetItem* item);

public slots:
    void Actualizar1Click();
    void DateTimePicker1Change();
    void DateTimePicker1CloseUp();
    void PopupMenu1Popup();
    void verPDF1Click();
    void verXML1Click();
    void Cancelar1Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void placeAtTheRight();
    void refreshShownMonth();
    int issuedListener_ = 0;
    // Cleared first thing in the destructor: a refresh queued by another
    // thread's issue never reaches a form being destroyed.
    std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
    void buildTree(int month, int year);
    void pickerToToday();
    QTreeWidgetItem* selectedDocument() const;
};

}  // namespace travesa::shell
