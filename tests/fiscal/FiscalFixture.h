// A till of its own for each fiscal test: a fresh program folder (where the
// fiscal log, "Vendral.cds" and the register live), a fresh virtual printer,
// the façade and driver state put back to "no printer", and every fiscal
// message recorded instead of shown (yes/no questions answered from a script).
#pragma once

#include "fiscal/Gpe00000.h"
#include "fiscal/drivers/bematech/Gpe00100.h"
#include "platform/Application.h"
#include "platform/ClientDataSet.h"
#include "platform/Log.h"
#include "platform/VendorLibrary.h"
#include "runtime/Consiste.h"
#include "runtime/Criptografa.h"
#include "support/TestFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <deque>
#include <gtest/gtest.h>

// One call to the message hook installed in SetUp, recorded in order of arrival.
struct TMensagemVista
{
    QString texto;
    int tipo;
    // True for a yes/no question, whose answer comes from m_respostas.
    bool simNao;
};

// One register row as the tests write it (plain values; the helper scrambles).
struct TLinhaRegistro
{
    // The defaults match the branch "0001" and till "001" under which GravaRegistro saves and the
    // tests load.
    QString filial = QStringLiteral("0001");
    QString caixa = QStringLiteral("001");
    int modelo = 18;
    QString ecf = QStringLiteral("0001");
    QString serie = QStringLiteral("BE050975610000012345");
    QString situacao = QStringLiteral("A");
    QString porta = QStringLiteral("COM1");
    QString campo01 = QStringLiteral("N");
    QString campo02;  // plain grand total
    // Adds 1 to the stored CHECKSUM, so the row no longer matches its own texts.
    bool checksumErrado = false;
};

class FiscalFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_sandbox.IsValid());
        // The caller's values are kept, so TearDown can put them back.
        m_oldDir = qgetenv("POS_ECF_DIR");
        m_oldFaults = qgetenv("POS_ECF_FAULTS");
        // Every simulated printer keeps its state under the sandbox, so tests do not share it.
        qputenv("POS_ECF_DIR", (m_sandbox.Root() + QStringLiteral("/ecf")).toLocal8Bit());
        // No injected faults unless a test sets them itself.
        qunsetenv("POS_ECF_FAULTS");
        m_oldDelay = Consiste::DelayUnitMs();
        // Waits go by 1 ms units for the length of the test; TearDown restores the old unit.
        Consiste::SetDelayUnitMs(1);
        Reinicia();
        // Statements are answered true; each yes/no question takes the next answer from
        // m_respostas, and false once it is empty, so {true, false} gives true, false, false, and
        // so on.
        SetMostraMensagemFiscal([this](const QString &texto, int tipo, bool simNao) {
            m_mensagens.push_back({texto, tipo, simNao});
            if (!simNao)
                return true;
            if (m_respostas.empty())
                return false;
            const bool r = m_respostas.front();
            m_respostas.pop_front();
            return r;
        });
    }

    // Reverse of SetUp: printer state first, then the hook, the delay unit and the environment.
    void TearDown() override
    {
        Reinicia();
        SetMostraMensagemFiscal({});
        Consiste::SetDelayUnitMs(m_oldDelay);
        // qgetenv gives an empty value both for an unset variable and for one set to empty, so
        // either case ends up unset here.
        if (m_oldDir.isEmpty())
            qunsetenv("POS_ECF_DIR");
        else
            qputenv("POS_ECF_DIR", m_oldDir);
        if (m_oldFaults.isEmpty())
            qunsetenv("POS_ECF_FAULTS");
        else
            qputenv("POS_ECF_FAULTS", m_oldFaults);
    }

    // Back to a till with no printer started.
    static void Reinicia()
    {
        // The plain stop works from the current model; the Bematech stop is then run once as model
        // 1 and once as model 18.
        StopImpFiscal();
        for (int m : {1, 18}) {  // clears the pointers of both families
            IdTipoImpFis = m;
            StopImpFiscal_Bematech();
        }
        // Cleared only after the two stops, which need the model set.
        IdTipoImpFis = 0;
        boImpFiscalOK = false;
        boComando = false;
        stCdPortaImpFis = QStringLiteral("COM1");
        stPorta.clear();
        stData.clear();
        stDataAtu.clear();
        ECF.clear();
        SerieECF.clear();
        stAtuFili.clear();
        stAtuCaixa.clear();
        stSerieAtu.clear();
        stVersaoSoftwareBasico.clear();
        stImpDebug.clear();
        SetCarregaBibliotecaBematech({});
        // Puts back the wait limit a test may have lowered.
        SetLimiteEsperaComandoMs(15000);
        // Application() may return null, as when no application object exists.
        if (TApplication *app = Application())
            app->ResetTerminated();
    }

    QString ProgramDir() const { return m_sandbox.ProgramDir(); }

    // Today's fiscal log, or an empty string while none has been written.
    QString Log() const
    {
        QFile f(ProgramDir() + NomeLogFiscal(QDate::currentDate()));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // Counts non-overlapping matches in the whole log; 0 when there is no log.
    int Ocorrencias(const QString &trecho) const { return int(Log().count(trecho)); }

    // Support command to a simulated library's printer ("paper out", ...).
    static QString Controle(const char *biblioteca, const QString &comando)
    {
        // The test is marked failed if the library cannot be loaded, and the call then returns an
        // empty string.
        TVendorLibrary *lib = TVendorLibrary::Load(QString::fromLatin1(biblioteca));
        EXPECT_NE(lib, nullptr);
        if (!lib)
            return QString();
        auto f = lib->Entry<int (*)(const char *, char *, int)>("EcfSim_Control");
        // The answer is read up to its first zero byte in a 64 KiB buffer; a result other than 1
        // fails the test and names the command.
        QByteArray resposta(65536, '\0');
        EXPECT_EQ(f(comando.toLatin1().constData(), resposta.data(), resposta.size()), 1) << comando.toStdString();
        return QString::fromUtf8(resposta.constData());
    }

    // Starts the simulated printer of a model through the façade.
    bool Inicia(int modelo)
    {
        // StartImpFiscal picks its driver from IdTipoImpFis, so the model must be set first.
        IdTipoImpFis = modelo;
        return StartImpFiscal(QStringLiteral("001"));
    }

    static QString Cifra(const QString &t) { return Cripto(t, Criptografa::NivelRegistroEcf); }

    static void PreencheLinha(TClientDataSet &ds, const TLinhaRegistro &l)
    {
        // ECF number and serial are stored enciphered, and the checksum covers those enciphered
        // texts, not the plain ones.
        const QString ecf = Cifra(l.ecf), serie = Cifra(l.serie);
        ds.FieldByName(QStringLiteral("CDFILIAL")).SetAsString(l.filial);
        ds.FieldByName(QStringLiteral("CDCAIXA")).SetAsString(l.caixa);
        ds.FieldByName(QStringLiteral("IDTIPOIMPFIS")).SetAsString(QString::number(l.modelo));
        ds.FieldByName(QStringLiteral("NRECFCAIXA")).SetAsString(ecf);
        ds.FieldByName(QStringLiteral("NRSERIEECF")).SetAsString(serie);
        // The column is written only where the layout has it; the Vendral layout does not (see
        // RecordingFromTheRegisterWritesVendralInItsOwnLayout).
        if (TField *f = ds.FindField(QStringLiteral("IDSITECFIMPF")))
            f->SetAsString(l.situacao);
        ds.FieldByName(QStringLiteral("CHECKSUM")).SetAsInteger(ChecksumEcf(ecf, serie) + (l.checksumErrado ? 1 : 0));
        ds.FieldByName(QStringLiteral("PORTAFISCAL")).SetAsString(l.porta);
        ds.FieldByName(QStringLiteral("CAMPO01")).SetAsString(l.campo01);
        // An empty total stays empty instead of being enciphered.
        ds.FieldByName(QStringLiteral("CAMPO02")).SetAsString(l.campo02.isEmpty() ? QString() : Cifra(l.campo02));
    }

    // "vqx" + till + branch + ".cds" with the given rows.
    QString GravaRegistro(const QList<TLinhaRegistro> &linhas, const QString &caixa = QStringLiteral("001"),
                          const QString &filial = QStringLiteral("0001"))
    {
        TClientDataSet ds;
        DefineCamposRegistroEcf(ds);
        ds.CreateDataSet();
        for (const TLinhaRegistro &l : linhas) {
            ds.Append();
            PreencheLinha(ds, l);
            ds.Post();
        }
        // The file name comes from the arguments, not from the rows, so a row can carry another
        // branch or till than its file.
        const QString arquivo = ArquivoRegistroEcf(caixa, filial);
        ds.SaveToFile(arquivo);
        return arquivo;
    }

    // Rewrites Vendral.cds with this one row, replacing whatever was there.
    void GravaVendralDe(const TLinhaRegistro &l)
    {
        TClientDataSet ds;
        DefineCamposVendral(ds);
        ds.CreateDataSet();
        ds.Append();
        PreencheLinha(ds, l);
        ds.Post();
        ds.SaveToFile(ArquivoVendral());
    }

    std::deque<TMensagemVista> m_mensagens;
    // Consumed front first, one per yes/no question.
    std::deque<bool> m_respostas;

    QStringList Textos() const
    {
        QStringList l;
        for (const TMensagemVista &m : m_mensagens)
            l << m.texto;
        return l;
    }

private:
    // Owns the temporary program folder that ProgramDir and POS_ECF_DIR point into.
    TTillSandbox m_sandbox;
    QByteArray m_oldDir, m_oldFaults;
    int m_oldDelay = 0;
};
