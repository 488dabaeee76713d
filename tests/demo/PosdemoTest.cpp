// The demo till as posdemo sets it up: the store server's address the till
// connects to, and a printer register the till accepts for the simulated
// Bematech printer (identity, checksum, grand-total control).
#include "platform/Settings.h"
#include "runtime/NetConnection.h"
#include "tests/fiscal/FiscalFixture.h"

#include <QCoreApplication>
#include <QProcess>

namespace {

QString S(const char *t) { return QString::fromUtf8(t); }

class Posdemo : public FiscalFixture
{
protected:
    // Runs the tool; its exit code, or -1 when it could not run.
    int Roda(const QStringList &args)
    {
        QProcess p;
        p.start(QCoreApplication::applicationDirPath() + S("/posdemo"), args);
        if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit)
            return -1;
        m_saida = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        return p.exitCode();
    }
    void SetUp() override
    {
        FiscalFixture::SetUp();
        if (!QFile::exists(QCoreApplication::applicationDirPath() + S("/posdemo")))
            GTEST_SKIP() << "posdemo not built beside the tests";
    }
    QStringList Base() const { return {S("--dir"), ProgramDir(), S("--schema-only")}; }

    QString m_saida;
};

TEST_F(Posdemo, TillAcceptsTheSimulatedPrinterAndFindsTheStoreServer)
{
    ASSERT_EQ(Roda(Base() << S("--fiscal-printer") << S("--store-server") << S("127.0.0.1:4321")), 0)
        << m_saida.toStdString();

    // The till reads its settings from its program folder.
    SetSettingsFolder(ProgramDir());
    const TServerAddress endereco = ReadServerAddress();
    EXPECT_EQ(endereco.Host.toStdString(), "127.0.0.1");
    EXPECT_EQ(endereco.Port, 4321);

    // The login's steps: load the register, start the printer, compare its identity.
    const QVariant registro = CarregandoPERSECF(S("0001"), S("001"), ProgramDir());
    ASSERT_EQ(registro.typeId(), QMetaType::QByteArray) << registro.toString().toStdString();
    EXPECT_EQ(IdTipoImpFis, 18);
    EXPECT_EQ(stCdPortaImpFis.toStdString(), "COM1");
    TClientDataSet ecfs;
    ecfs.SetData(registro.toByteArray());
    ASSERT_EQ(ecfs.RecordCount(), 1);
    ASSERT_TRUE(StartImpFiscal(S("001")));
    ASSERT_TRUE(IniciaImp(true));
    EXPECT_EQ(ecfs.FieldByName(S("NRECFCAIXA")).AsString().toUpper().toStdString(), ECF.toUpper().toStdString());
    EXPECT_EQ(ecfs.FieldByName(S("NRSERIEECF")).AsString().toUpper().toStdString(),
              SerieECF.trimmed().toUpper().toStdString());

    // A new register: the first control records the printer's grand total.
    EXPECT_TRUE(Atu_TotGeral(S("S")));
    auto totalGravado = [this] {
        TClientDataSet v;
        v.LoadFromFile(ProgramDir() + S("Vendral.cds"));
        v.First();
        return Uncripto(v.FieldByName(S("CAMPO02")).AsString(), Criptografa::NivelRegistroEcf);
    };
    const QString total = totalGravado();
    EXPECT_NE(total.toStdString(), kTotGeralNaoGravado.toStdString());

    // Another run (the next start of the demo) keeps the till's record.
    ASSERT_EQ(Roda(Base() << S("--fiscal-printer") << S("--store-server") << S("127.0.0.1:5000")), 0);
    EXPECT_EQ(totalGravado().toStdString(), total.toStdString());
    EXPECT_EQ(ReadServerAddress().Port, 5000);  // the address is the run's own
    SetSettingsFolder(QString());
}

TEST_F(Posdemo, RefusesOptionsItCannotCarryOut)
{
    const QStringList casos[] = {
        {S("--store-server"), S("127.0.0.1:80")},  // no till folder to write into
        {S("--fiscal-printer"), S("--pg"), S("host=h dbname=d user=u")},
        Base() << S("--store-server") << S("127.0.0.1:0"),
        Base() << S("--store-server") << S("127.0.0.1:porta"),
        Base() << S("--store-server") << S(":80"),
        Base() << S("--store-server"),  // address missing
    };
    for (const QStringList &args : casos) {
        SCOPED_TRACE(args.join(' ').toStdString());
        EXPECT_EQ(Roda(args), 2);
        EXPECT_FALSE(QFile::exists(ProgramDir() + S("registro.ini")));
    }
}

}  // namespace
