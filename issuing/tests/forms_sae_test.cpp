// The SAE invoicing form and its dialogs offscreen: the opening state, the
// category and office lists, the RFC key filter, a load shown on the form,
// the payment fallbacks, the instalment dialog's date check, and the
// additional description; "Facturar" issuing the loaded sale.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include <cstdlib>

#include "TDescAdiF.h"
#include "TFacturacionKORVI.h"
#include "TIEPSF.h"
#include "TParcialidadesFrm.h"
#include "company/DescripcionAdicional.h"
#include "core/FileIO.h"
#include "core/IniFile.h"
#include "issuing/Editores.h"
#include "core/ProgramFolder.h"
#include "issuing/SaeIssue.h"
#include "pipeline_fakes.h"
#include "sae_fixture.h"
#include "support/QtApp.h"
#include "support/SealFiles.h"
#include "support/TestNames.h"
#include "ui/FormRegistry.h"

using travesa::issuing::TDescAdiF;
using travesa::issuing::TFacturacionKORVI;
using travesa::issuing::TParcialidadesFrm;

namespace {

// Types text key by key (QTest's key clicks know ASCII only).
void teclea(QWidget* w, const QString& text) {
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

QStringList items(QComboBox* c) {
    QStringList out;
    for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
    return out;
}

class SaeForm : public SaeCompany {
protected:
    std::unique_ptr<TFacturacionKORVI> form;
    // What the modal dialogs do when shown (instead of waiting for a person).
    std::function<void(QDialog*)> onDialog = [](QDialog*) {};
    int dialogs = 0;

    void SetUp() override {
        qtApp();
        SaeCompany::SetUp();
        Data = data.get();
        setDefaultPrompter(&prompter);
        TFacturacionKORVI::ejecutaDialogo = [this](QDialog* d) {
            ++dialogs;
            d->show();
            onDialog(d);
            d->done(QDialog::Accepted);
            return int(QDialog::Accepted);
        };
        form = std::make_unique<TFacturacionKORVI>(*data, prompter, clock);
        ASSERT_TRUE(form->FormCreate());
    }

    void TearDown() override {
        form.reset();
        ui::GlobalForm<TParcialidadesFrm>::release();
        ui::GlobalForm<TDescAdiF>::release();
        TFacturacionKORVI::ejecutaDialogo = [](QDialog* d) { return d->exec(); };
        setDefaultPrompter(nullptr);
        Data = nullptr;
        descripcionAdicional().clear();
    }

    void categoria(int index) {
        form->ComboBox7->setCurrentIndex(index);
        form->ComboBox7Change();
    }

    void carga(const char* id, int cat = 1) {
        categoria(cat);
        form->Edit2->setText(id);
        form->BitBtn1Click();
    }

    TParcialidadesFrm* dialogo() { return ui::GlobalForm<TParcialidadesFrm>::createKept(); }
};

}  // namespace

TEST_F(SaeForm, OpeningState) {
    EXPECT_EQ(form->windowTitle(), QString::fromUtf8("Facturación Velmar"));
    EXPECT_EQ(items(form->ComboBox5), (QStringList{"SUCURSAL NORTE", "MATRIZ"}));
    EXPECT_EQ(form->ComboBox5->currentText(), "MATRIZ");
    EXPECT_EQ(items(form->ComboBox3), QStringList{"A->1"});
    EXPECT_EQ(form->ComboBox7->currentIndex(), -1);
    for (QWidget* w : std::initializer_list<QWidget*>{form->Edit2, form->BitBtn1, form->ComboBox4,
                                                      form->Edit5, form->Button1, form->CheckBox2,
                                                      form->Edit4})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_FALSE(form->BitBtn2->isHidden());
    EXPECT_TRUE(form->BitBtn2->isEnabled());
    EXPECT_EQ(form->Edit4->text(), "0.0");
    EXPECT_TRUE(form->RadioButton1->isChecked());
    EXPECT_EQ(form->Label9->text(), "$ 0.00");
    EXPECT_EQ(form->StringGrid1->columnCount(), 9);
    EXPECT_EQ(form->StringGrid1->rowCount(), 1);
    EXPECT_EQ(form->StringGrid1->horizontalHeaderItem(8)->text(), "UNIDAD");
    EXPECT_EQ(items(form->ComboBox4).front(), "EFECTIVO");
}

TEST_F(SaeForm, CategoryListsItsKindOfTheChosenOffice) {
    data->KORVIDB().exec("UPDATE " + data->Series.quoted() + " SET folio = 15 WHERE serie = 'A'");
    categoria(2);
    EXPECT_EQ(items(form->ComboBox3), QStringList{"NC->1"});
    EXPECT_EQ(form->ComboBox5->currentText(), "MATRIZ");
    for (QWidget* w : std::initializer_list<QWidget*>{form->Edit2, form->BitBtn1, form->ComboBox4, form->Edit5})
        EXPECT_TRUE(w->isEnabled());
    categoria(1);
    EXPECT_EQ(items(form->ComboBox3), QStringList{"A->15"});
    form->ComboBox5->setCurrentIndex(0);
    form->ComboBox5Change();
    EXPECT_TRUE(items(form->ComboBox3).isEmpty());
    categoria(0);
    EXPECT_FALSE(form->Edit2->isEnabled());
    EXPECT_FALSE(form->BitBtn1->isEnabled());
}

namespace {

struct RfcCase {
    const char* name;
    const char* typed;
    const char* shown;
};

class SaeFormRfc : public SaeForm, public testing::WithParamInterface<RfcCase> {};

TEST_P(SaeFormRfc, KeyFilter) {
    // Keys arrive at the combo box (as typed) or at its line edit.
    for (QWidget* target : {static_cast<QWidget*>(form->ComboBox1), static_cast<QWidget*>(form->ComboBox1->lineEdit())}) {
        form->ComboBox1->setEditText("");
        teclea(target, QString::fromUtf8(GetParam().typed));
        EXPECT_EQ(form->ComboBox1->currentText().toStdString(), GetParam().shown);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SaeFormRfc,
    testing::Values(RfcCase{"LettersToCapitals", "abc&1", "ABC&1"},
                    RfcCase{"EnyeToCapital", "pañ", "PAÑ"},
                    RfcCase{"PunctuationAndBlanksDropped", "A-B.C D", "ABCD"},
                    RfcCase{"AccentsDropped", "éáX", "X"}),
    [](const testing::TestParamInfo<RfcCase>& i) { return std::string(i.param.name); });

}  // namespace

TEST_F(SaeForm, EnterLooksUpOnlyAWholeRfc) {
    QLineEdit* box = form->ComboBox1->lineEdit();
    QTest::keyClicks(box, "BBB010");
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(form->Edit1->text(), "");
    QTest::keyClicks(box, "101BB1");
    QTest::keyClick(form->ComboBox1, Qt::Key_Return);
    EXPECT_EQ(form->Edit1->text(), QString::fromUtf8("Cliente Ñandú & Hijos"));
    EXPECT_EQ(form->ComboBox1->currentText(), "BBB010101BB1");
    // The window coming back keeps the RFC; entering from another control empties it.
    QFocusEvent back(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(form->ComboBox1, &back);
    EXPECT_EQ(form->ComboBox1->currentText(), "BBB010101BB1");
    QFocusEvent tab(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(form->ComboBox1, &tab);
    EXPECT_EQ(form->ComboBox1->currentText(), "");
}

TEST_F(SaeForm, LoadShowsHeaderTotalsCreditAndLines) {
    carga("1");
    EXPECT_EQ(form->Label9->text(), "$ 100.00");
    EXPECT_EQ(form->Label13->text(), "$ 10.00");
    EXPECT_EQ(form->Label11->text(), "$ 7.20");
    EXPECT_EQ(form->Label10->text(), "$ 15.55");  // the header's IVA, not 15.552
    EXPECT_EQ(form->Label12->text(), "$ 112.75");
    EXPECT_TRUE(form->CheckBox1->isChecked());
    EXPECT_EQ(form->Edit3->text(), "31/3/2013");
    EXPECT_TRUE(form->Edit3->isEnabled());
    EXPECT_TRUE(form->CheckBox2->isEnabled());
    EXPECT_TRUE(form->Button1->isEnabled());
    ASSERT_EQ(form->StringGrid1->rowCount(), 1);
    EXPECT_EQ(form->StringGrid1->item(0, 3)->text(), "TORNILLO & TUERCA");
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(SaeForm, SameDatesNoCreditAndTwoLinesNoAdditionalInformation) {
    carga("2");
    EXPECT_FALSE(form->CheckBox1->isChecked());
    EXPECT_FALSE(form->Edit3->isEnabled());
    EXPECT_EQ(form->StringGrid1->rowCount(), 2);
    EXPECT_FALSE(form->Button1->isEnabled());
}

TEST_F(SaeForm, HeaderKindDSelectsCreditNote) {
    IniFile(odbcIniPath(kVelmarKey))
        .writeString("salesquery", "venta",
                     "select (can_tot) as subtotal, FECHA_DOC, FECHA_VEN, 'D' as TIP_DOC from FACT01 "
                     "where TRIM(cve_doc) = '$IDVENTA$'");
    ASSERT_TRUE(form->engine().abrir());
    carga("1");
    EXPECT_EQ(form->ComboBox7->currentIndex(), 2);
    EXPECT_EQ(items(form->ComboBox3), QStringList{"A->1"});  // the change handler did not run
}

TEST_F(SaeForm, InvoicedBeforeAsksAndLoadsNothing) {
    saeCtr("F", "1", 0, "A", 7, "");
    carga("1");
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].kind, Shown::Kind::Ask);
    EXPECT_EQ(prompter.shown[0].text,
              "Esta factura ya fue generada electronicamente con el folio: A->7 ,¿Desea consultar esta "
              "factura?");
    EXPECT_EQ(form->Label9->text(), "$ 0.00");
}

TEST_F(SaeForm, InvoicedBeforeShowsItsStoredPdfOnYes) {
    saeCtr("F", "1", 0, "B", 3, "");
    std::vector<std::string> shown;
    ui::setPdfPreviewHook([&](const std::string& path) { shown.push_back(path); });
    prompter.answers.push_back(MsgResult::Yes);
    form->show();
    carga("1");
    ui::setPdfPreviewHook(nullptr);
    EXPECT_EQ(shown, std::vector<std::string>{
                         (programFolder() / "pdfexped" / ("CFD" + kVelmarKey + "B3.pdf")).string()});
    EXPECT_TRUE(form->isMinimized());
    EXPECT_EQ(form->Label9->text(), "$ 0.00");
}

TEST_F(SaeForm, PaymentFallsBackToSinglePayment) {
    onDialog = [](QDialog* d) { static_cast<TParcialidadesFrm*>(d)->JvEdit1->setText("0"); };
    form->RadioButton2->setChecked(true);
    form->RadioButton2Click();
    EXPECT_TRUE(form->RadioButton1->isChecked());
    EXPECT_FALSE(dialogo()->GroupBox1->isHidden());

    onDialog = [](QDialog* d) { static_cast<TParcialidadesFrm*>(d)->JvEdit1->setText("3"); };
    form->RadioButton2->setChecked(true);
    form->RadioButton2Click();
    EXPECT_TRUE(form->RadioButton2->isChecked());

    carga("1");
    onDialog = [](QDialog* d) {
        auto* p = static_cast<TParcialidadesFrm*>(d);
        p->Edit2->setText("6F1E2C3D-0000-4000-8000-000000000001");
        p->JvEdit2->setText("0");
        p->JvEdit3->setText("3");
        p->JvEdit4->setText("$1,500.00");
    };
    form->RadioButton3->setChecked(true);
    form->RadioButton3Click();
    EXPECT_TRUE(form->RadioButton1->isChecked());
    DatosParcialidades d = dialogo()->datos();
    EXPECT_EQ(d.folioFiscalOrig, "");
    EXPECT_EQ(d.fechaOriginal, "");
    EXPECT_EQ(d.parcialidad, "0");
    EXPECT_EQ(d.de, "0");
    EXPECT_EQ(d.montoOriginal, "0");
    EXPECT_EQ(form->Label9->text(), "$ 0.00");  // the form was cleared
}

TEST_F(SaeForm, InstalmentParentOpensTheDialogWithTheOriginalInvoice) {
    const std::string uuid = "6F1E2C3D-0000-4000-8000-000000000002";
    saeCtr("F", "1", -1, "", 0, uuid, "1500.50", "2013-02-01 10:20:30");
    DatosParcialidades seen;
    onDialog = [&](QDialog* d) {
        auto* p = static_cast<TParcialidadesFrm*>(d);
        seen = p->datos();
        p->JvEdit2->setText("1");
        p->JvEdit3->setText("3");
        p->Edit2KeyUp();
    };
    carga("1");
    EXPECT_TRUE(prompter.showed(kMsgSeleccioneParcialidad));
    EXPECT_EQ(seen.folioFiscalOrig, uuid);
    EXPECT_EQ(seen.fechaOriginal, "2013-02-01T10:20:30");
    EXPECT_EQ(seen.montoOriginal, "1500.50");
    EXPECT_TRUE(form->RadioButton3->isChecked());
    PagoCfdi pago = pagoCfdi(FormaPago::PagoParcialidad, dialogo()->datos());
    EXPECT_EQ(pago.formaDePago, "PARCIALIDAD 1 DE 3");
    EXPECT_EQ(pago.fechaFolioFiscalOrig, "2013-02-01T10:20:30");
    EXPECT_EQ(form->Label9->text(), "$ 100.00");
}

TEST_F(SaeForm, ReceiverLookUp) {
    form->ComboBox1->setEditText("BBB010101BB1");
    form->BitBtn2Click();
    EXPECT_EQ(form->Edit1->text(), QString::fromUtf8("Cliente Ñandú & Hijos"));
    const QString address = form->StaticText1->text();
    EXPECT_TRUE(address.startsWith(QString::fromUtf8("Juárez 5")));
    EXPECT_FALSE(address.contains("N/A"));
    form->ComboBox1->setEditText("ZZZ010101ZZ1");
    form->BitBtn2Click();
    EXPECT_TRUE(prompter.showed(kMsgClienteNoEncontrado));
    EXPECT_EQ(form->StaticText1->text(), address);  // still on screen, not in use
    EXPECT_EQ(CorreoReceptor, "");
}

TEST_F(SaeForm, AdditionalDescriptionAsked) {
    descripcionAdicional().conDescripcion = true;
    form->Button1Click();
    EXPECT_FALSE(descripcionAdicional().conDescripcion);
    EXPECT_EQ(prompter.shown.back().caption, "Facturación");
    EXPECT_EQ(prompter.shown.back().text, kMsgDescripcionAdicional);
    EXPECT_EQ(dialogs, 0);
    prompter.answers.push_back(MsgResult::Yes);
    onDialog = [](QDialog* d) {
        teclea(static_cast<TDescAdiF*>(d)->Memo1, QString::fromUtf8("pagado é&\"ñ"));
    };
    form->Button1Click();
    EXPECT_TRUE(descripcionAdicional().conDescripcion);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(descripcionAdicional().texto, "PAGADO Ñ");
}

TEST_F(SaeForm, DescriptionCleanUpOnPaste) {
    TDescAdiF* d = ui::GlobalForm<TDescAdiF>::createKept();
    d->Memo1->setPlainText(QString::fromUtf8("uno\tdós\t<tres> & \"cuatro\"^5"));
    EXPECT_EQ(d->Memo1->toPlainText(), QString::fromUtf8("UNO DOS TRES  CUATRO 5"));
    EXPECT_EQ(descripcionAdicional().texto, "UNO DOS TRES  CUATRO 5");
    int warnings = 0;
    for (const auto& s : prompter.shown) warnings += s.text == kAvisoTabulacion;
    // (the fixture's prompter is the default one the dialog uses)
    EXPECT_EQ(warnings, 1);
    EXPECT_EQ(prompter.shown.back().caption, "Travesa Descripción adicional");
    // The renderer empties the holder; the next showing starts empty.
    descripcionAdicional().clear();
    d->show();
    EXPECT_EQ(d->Memo1->toPlainText(), "");
    d->hide();
}

TEST_F(SaeForm, MissingSettingsCloseTheForm) {
    std::filesystem::remove(odbcIniPath(kVelmarKey));
    TFacturacionKORVI other(*data, prompter, clock);
    EXPECT_FALSE(other.FormCreate());
    EXPECT_EQ(prompter.shown.back().caption, "Travesa VELMAR");
}

namespace {

struct FechaCase {
    const char* name;
    const char* fecha;
    bool aceptada;
};

class InstalmentDialogDate : public testing::TestWithParam<FechaCase> {
protected:
    ScriptedPrompter prompter;
    void SetUp() override {
        qtApp();
        setDefaultPrompter(&prompter);
    }
    void TearDown() override { setDefaultPrompter(nullptr); }
};

TEST_P(InstalmentDialogDate, CheckedOnKeyReleaseAndClosing) {
    TParcialidadesFrm d;
    d.muestraGrupo(TParcialidadesFrm::PagoParcialidad);
    d.show();
    d.Edit2->setText("6F1E2C3D-0000-4000-8000-000000000001");
    d.JvEdit2->setText("1");
    d.JvEdit3->setText("2");
    d.Edit1->setText(GetParam().fecha);
    QTest::keyClick(d.Edit2, Qt::Key_End);
    EXPECT_EQ(d.Label7->isHidden(), GetParam().aceptada);
    d.done(QDialog::Accepted);
    if (GetParam().aceptada) {
        EXPECT_TRUE(prompter.shown.empty());
        EXPECT_EQ(d.Edit1->text().toStdString(), GetParam().fecha);
        EXPECT_EQ(d.JvEdit2->text(), "1");
    } else {
        EXPECT_EQ(prompter.messages(), std::vector<std::string>{"Fecha no válida"});
        EXPECT_EQ(d.Edit2->text(), "");
        EXPECT_EQ(d.JvEdit2->text(), "");
        EXPECT_EQ(d.JvEdit3->text(), "");
        EXPECT_EQ(d.Edit1->text(), kFechaParcialidadInicial);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, InstalmentDialogDate,
                         testing::Values(FechaCase{"After2030", "2031-01-01T00:00:00", false},
                                         FechaCase{"February31", "2013-02-31T10:00:00", true},
                                         FechaCase{"ShortMonth", "2013-1-05T10:00:00", false},
                                         FechaCase{"YearNotNumber", "20AB-01-05T10:00:00", true}),
                         [](const testing::TestParamInfo<FechaCase>& i) { return std::string(i.param.name); });

}  // namespace

TEST_F(SaeForm, InstalmentDialogShowsSixDecimalsWithPrecision) {
    TParcialidadesFrm* d = dialogo();
    d->JvEdit4->setText("1500.5");
    d->show();
    EXPECT_EQ(d->JvEdit4->text(), "1500.50");
    EXPECT_EQ(d->Edit1->text(), kFechaParcialidadInicial);
    d->hide();
    IniFile(programFolder() / "db" / (kVelmarKey + "CONFIGADVANCE.ini")).writeBool("VIEWCONFIG", "precision", true);
    d->show();
    EXPECT_EQ(d->JvEdit4->text(), "1500.500000");
    d->hide();
}

TEST_F(SaeForm, InstalmentDialogListsStoredParentsAndProposesTheNextInstalment) {
    TParcialidadesFrm* d = dialogo();
    d->muestraGrupo(TParcialidadesFrm::PagoParcialidad);
    d->show();
    // An empty store: the dialog as it always was.
    EXPECT_TRUE(d->ListBox1->isHidden());
    EXPECT_EQ(d->size(), QSize(254, 254));
    d->hide();

    const std::string padre = "6F1E2C3D-0000-4000-8000-00000000000A";
    {
        Database store(fs::path(data->carpetaEmpresa) / "parcialidades.db");
        store.exec("INSERT INTO comprobantePadre (nParcialidad, total, fecha, serie, folio, uuid) "
                   "VALUES ('4', '2000.5', '2013-03-01T10:20:30', 'A', '9', ?)",
                   {DbValue{padre}});
        for (const char* n : {"1", "2"})
            store.exec("INSERT INTO comprobanteParcialidad (uuidComprobantePadre, xParcialidad) VALUES (?, ?)",
                       {DbValue{padre}, DbValue{std::string(n)}});
    }
    d->show();
    ASSERT_FALSE(d->ListBox1->isHidden());
    ASSERT_EQ(d->ListBox1->count(), 1);
    EXPECT_EQ(d->ListBox1->item(0)->text().toStdString(), padre);
    EXPECT_GT(d->height(), 254);

    QListWidgetItem* item = d->ListBox1->item(0);
    QApplication::processEvents();  // the list lays its items out
    // A double-click as the view gets it: the press that picks the row, then
    // the double-click on it.
    const QPoint at = d->ListBox1->visualItemRect(item).center();
    QTest::mousePress(d->ListBox1->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(d->ListBox1->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(d->Edit2->text().toStdString(), padre);
    EXPECT_EQ(d->JvEdit3->text(), "4");
    EXPECT_EQ(d->JvEdit4->text(), "2000.50");
    EXPECT_EQ(d->Edit1->text(), "2013-03-01T10:20:30");
    EXPECT_EQ(d->JvEdit2->text(), "3");
    EXPECT_TRUE(d->Label7->isHidden());

    // The first panel has no use for the list.
    d->muestraGrupo(TParcialidadesFrm::Parcialidades);
    EXPECT_EQ(d->size(), QSize(254, 254));
    d->hide();
}

TEST_F(SaeForm, IepsCalculatorWritesItsFileOnce) {
    const auto file = programFolder() / "IEPSG.ini";
    { issuing::TIEPSF f; EXPECT_EQ(f.ListBox1->count(), 9); }
    ASSERT_TRUE(std::filesystem::exists(file));
    IniFile(file).writeString("x", "y", "z");
    const std::string changed = readFile(file);
    issuing::TIEPSF again;
    EXPECT_EQ(readFile(file), changed);
}

namespace {

// The form's "Facturar" with test seal files, a scripted stamping service and
// a recording renderer.
class SaeFormIssue : public SaeForm {
protected:
    SealFiles seal;
    ScriptedStamper stamper;
    ScriptedRenderer* renderer = nullptr;
    std::unique_ptr<PdfRenderer> ownRenderer;  // the form's own, put aside

    void SetUp() override {
        SaeForm::SetUp();
        seal = makeSealFiles(prog / "certikey");
        data->KORVIDB().exec("UPDATE " + data->Sucursales.quoted() +
                                 " SET certi = 'csd.cer', sello = 'csd.key', pass = ?, seriecer = ?",
                             {DbValue{seal.password}, DbValue{seal.number}});
        writeStampingAccount({"AAA010101AAA", "clave"});
        auto r = std::make_unique<ScriptedRenderer>();
        renderer = r.get();
        ownRenderer = std::move(form->renderer);
        form->renderer = std::move(r);
        form->stampingService = &stamper;
    }

    void cargaVenta(const char* id, const char* rfc = "BBB010101BB1") {
        carga(id);
        form->ComboBox1->setEditText(rfc);
    }

    int64_t count(const std::string& component) {
        auto st = data->KORVIDB().prepare("SELECT count(*) FROM " + data->table(component).quoted());
        st.step();
        return st.integer(0);
    }
};

}  // namespace

TEST_F(SaeFormIssue, FacturarIssuesTheLoadedSaleAndClearsTheForm) {
    cargaVenta("1");
    prompter.answers = {MsgResult::Yes, MsgResult::No};  // confirm; no print
    form->BitBtn4->click();
    const IssueResult& r = form->lastIssue();
    ASSERT_TRUE(r.registered) << r.failure;
    EXPECT_TRUE(fs::exists(r.stampedPath));
    EXPECT_EQ(renderer->calls, std::vector<std::string>{r.stampedPath.string()});
    EXPECT_EQ(count("SAECTR_FAC"), 1);
    EXPECT_TRUE(form->Edit2->text().isEmpty());
    EXPECT_EQ(data->ODBC_DETALLE.rowCount(), 0u);
    EXPECT_TRUE(form->BitBtn4->isEnabled());
    // Loading it again asks whether to show the invoice made.
    prompter.answers = {MsgResult::No};
    carga("1");
    EXPECT_NE(prompter.shown.back().text.find("Esta factura ya fue generada electronicamente con el folio: A->1"),
              std::string::npos);
}

TEST_F(SaeFormIssue, NothingIsIssuedWithoutReceiverOrLines) {
    // An RFC that is not found: no question, no stamp.
    cargaVenta("1", "ZZZ010101ZZ1");
    form->BitBtn4->click();
    EXPECT_EQ(prompter.shown.back().text, kMsgClienteNoEncontrado);
    EXPECT_EQ(stamper.calls, 0);
    // The click emptied the lines: "Facturar" again asks for the sale to be loaded.
    form->ComboBox1->setEditText("BBB010101BB1");
    form->BitBtn4->click();
    EXPECT_EQ(prompter.shown.back().text, kMsgDatosIncompletos);
    EXPECT_EQ(stamper.calls, 0);
    EXPECT_EQ(count("ctrFolios"), 0);
}

TEST_F(SaeFormIssue, FacturarIsDisabledWhileAnIssueRuns) {
    cargaVenta("1");
    bool enabledMeanwhile = true;
    stamper.during = [&] {
        enabledMeanwhile = form->BitBtn4->isEnabled();
        form->BitBtn4Click();  // a second click meanwhile
    };
    prompter.answers = {MsgResult::Yes, MsgResult::No};
    form->BitBtn4->click();
    EXPECT_TRUE(form->lastIssue().registered) << form->lastIssue().failure;
    EXPECT_FALSE(enabledMeanwhile);
    EXPECT_EQ(stamper.calls, 1);
    EXPECT_EQ(count("SAECTR_FAC"), 1);
}

TEST_F(SaeFormIssue, FacturarDrawsThePdfWithTheProgramsRendererAndOffersIt) {
    form->renderer = std::move(ownRenderer);
    std::vector<std::string> shown;
    ui::setPdfPreviewHook([&](const std::string& path) { shown.push_back(path); });
    cargaVenta("1");
    prompter.answers = {MsgResult::Yes, MsgResult::Yes};  // confirm; show it
    form->BitBtn4->click();
    ui::setPdfPreviewHook(nullptr);
    const IssueResult& r = form->lastIssue();
    ASSERT_TRUE(r.registered) << r.failure;
    const fs::path pdf = prog / "pdfexped" / kVelmarKey / ("A1-" + r.uuid + ".pdf");
    EXPECT_EQ(shown, std::vector<std::string>{pdf.string()});
    const fs::path text = prog / "pdf.txt";
    ASSERT_EQ(std::system(("pdftotext '" + pdf.string() + "' '" + text.string() + "'").c_str()), 0);
    EXPECT_NE(readFile(text).find(r.uuid), std::string::npos);
    EXPECT_TRUE(form->isMinimized());
}
