#include "TForm20.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QVBoxLayout>

#include "FormRegistry.h"
#include "KeyFilterValidator.h"
#include "company/Data.h"

namespace travesa::shell {

namespace {
const QStringList kKeys = {"Serie", "Folio Inicial", "Folio Final", "Cantidad", "Tipo"};
}

TForm20::TForm20(QWidget* parent) : QDialog(parent) {
    setObjectName("TForm20");
    setWindowTitle("Mis Series y Folios");
    setModal(true);
    series_ = std::make_unique<SeriesSettings>(*Data, defaultPrompter());

    ActionToolBar1 = new QToolBar(this);
    ActionToolBar1->setObjectName("ActionToolBar1");
    ActionToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    Action1 = ActionToolBar1->addAction("&Guardar");
    Action1->setObjectName("Action1");
    connect(Action1, &QAction::triggered, this, &TForm20::Action1Execute);

    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName("ComboBox1");
    const std::vector<std::string> offices = series_->offices();
    for (const std::string& o : offices) ComboBox1->addItem(QString::fromStdString(o));
    ComboBox1->setCurrentIndex(SeriesSettings::startingOffice(offices));

    ValueListEditor1 = new QTableWidget(static_cast<int>(kKeys.size()), 2, this);
    ValueListEditor1->setObjectName("ValueListEditor1");
    ValueListEditor1->setHorizontalHeaderLabels({"Campos", "Valor"});
    ValueListEditor1->verticalHeader()->hide();
    ValueListEditor1->horizontalHeader()->setStretchLastSection(true);
    for (int r = 0; r < kKeys.size(); ++r) {
        auto* key = new QTableWidgetItem(kKeys[r]);
        key->setFlags(Qt::ItemIsEnabled);
        ValueListEditor1->setItem(r, 0, key);
    }
    auto line = [this](int row, const char* initial, keyfilter::Filter filter, int width) {
        auto* e = new QLineEdit(initial, ValueListEditor1);
        e->setFrame(false);
        if (filter) e->setValidator(new KeyFilterValidator(filter, e));
        if (width > 0) e->setMaxLength(width);
        ValueListEditor1->setCellWidget(row, 1, e);
        return e;
    };
    line(0, "", keyfilter::serie, 10);
    line(1, "0", keyfilter::digitos, 14);
    line(2, "0", keyfilter::digitos, 14);
    line(3, "0", nullptr, 0)->setReadOnly(true);
    auto* tipo = new QComboBox(ValueListEditor1);
    for (const std::string& t : tiposSerie()) tipo->addItem(QString::fromStdString(t));
    ValueListEditor1->setCellWidget(4, 1, tipo);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ActionToolBar1);
    layout->addWidget(ComboBox1);
    layout->addWidget(ValueListEditor1);
    resize(360, 260);
}

QWidget* TForm20::editorOf(const QString& key) const {
    const int row = static_cast<int>(kKeys.indexOf(key));
    return row < 0 ? nullptr : ValueListEditor1->cellWidget(row, 1);
}

QString TForm20::value(const QString& key) const {
    QWidget* w = editorOf(key);
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
    return {};
}

void TForm20::setValue(const QString& key, const QString& value) {
    QWidget* w = editorOf(key);
    if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(value);
    if (auto* c = qobject_cast<QComboBox*>(w)) c->setCurrentIndex(c->findText(value));
}

void TForm20::Action1Execute() {
    SerieInput in;
    if (ComboBox1->currentIndex() >= 0) in.office = ComboBox1->currentText().toStdString();
    in.serie = value("Serie").toStdString();
    in.folioInicial = value("Folio Inicial").toStdString();
    in.folioFinal = value("Folio Final").toStdString();
    in.tipoIndex = std::max(0, qobject_cast<QComboBox*>(editorOf("Tipo"))->currentIndex());
    const SerieSave r = series_->save(in);
    if (r.cantidad) setValue("Cantidad", QString::number(*r.cantidad));
    if (!r.close) return;
    emit saved();
    accept();
}

}  // namespace travesa::shell
