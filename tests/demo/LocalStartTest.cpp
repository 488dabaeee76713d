// Start of a till that keeps its own copy of the store's tables ("LOCAL"):
// whether the login may refresh them from the store server afterwards.
#include "platform/DatabaseSchema.h"
#include "platform/Database.h"
#include "startup/Cli_Rev10000.h"
#include "startup/Srv_Zov10000.h"
#include "support/TestFixture.h"

#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

namespace {

QString S(const char *t) { return QString::fromUtf8(t); }

class LocalStart : public TillFixture
{
protected:
    void SetUp() override
    {
        TillFixture::SetUp();
        RestauraServicosInicio();
        boRetorno = true;
        TServicosInicio &sv = ServicosInicio();
        sv.BuscaTipoProcessamento = [] { return S("LOCAL"); };
        sv.TestaServidorLoja = [] { return true; };
        sv.UpdateTradFiles = [] {};
        sv.aplicaProcedures = [this] {
            ++m_procedimentos;
            return TServerResult();
        };
        sv.getParamSenha = [] { return TServerResult::Packet(QByteArray()); };
        sv.Login = [](TfrmPrincipal &) { return QVariant(false); };  // the operator leaves
    }
    void TearDown() override
    {
        m_frm.reset();
        LiberaRdmPrincipal();
        RestauraServicosInicio();
    }

    TfrmPrincipal &Janela()
    {
        if (!m_frm) {
            m_frm = std::make_unique<TfrmPrincipal>();
            DbSchema::Upgrade(rdmPrincipal->adcPrincipal);
        }
        return *m_frm;
    }

    std::unique_ptr<TfrmPrincipal> m_frm;
    int m_procedimentos = 0;
};

// A till whose structure was already current at an earlier start must still
// be allowed to refresh its tables from the store server (the daily import);
// only a structure that could not be brought up to date keeps it away.
TEST_F(LocalStart, StructureUpToDateLetsTheLoginUseTheStoreServer)
{
    struct Caso
    {
        const char *nome;
        int estrutura;  // 0 unchanged, 1 changed, 2 the update fails
        bool servidor;
        int procedimentos;
    };
    const Caso casos[] = {
        {"unchanged", 0, true, 0},
        {"changed", 1, true, 1},
        {"failed", 2, false, 0},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        m_frm.reset();
        m_procedimentos = 0;
        boUpdateMSDECache = !c.servidor;  // the start must decide it, not keep it
        ServicosInicio().UpdateMSDECache = [c]() -> bool {
            if (c.estrutura == 2)
                throw std::runtime_error("disco cheio");
            return c.estrutura == 1;
        };
        Janela().SequenciaInicial();
        EXPECT_EQ(boUpdateMSDECache, c.servidor);
        EXPECT_EQ(m_procedimentos, c.procedimentos);
        EXPECT_FALSE(boRetorno);  // the stub login left: the start went all the way
    }
}

}  // namespace
