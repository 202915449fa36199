#pragma once
// "Autenticación": user, password and database of a SQL Server data source.
// The preview shows the connection text with an empty password, so the
// password never shows.
#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <string>

namespace travesa::issuing {

class TAutenticacionF : public QDialog {
    Q_OBJECT
public:
    explicit TAutenticacionF(QWidget* parent = nullptr);

    QGroupBox* GroupBox1;
    QLineEdit* JvEdit1;  // user
    QLineEdit* JvEdit2;  // password
    QLineEdit* JvEdit3;  // database
    QPlainTextEdit* Memo1;  // "Provider": the preview
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;

    // The data source name given by the caller.
    void setOrigenDatos(const std::string& dsn);
    const std::string& origenDatos() const { return origenDatos_; }
    // The SQL Server connection text of the three fields (throws
    // ErpConnectionError for a name that cannot be used).
    std::string connectionString() const;

public slots:
    void JvEditChange();

private:
    std::string origenDatos_;
};

}  // namespace travesa::issuing
