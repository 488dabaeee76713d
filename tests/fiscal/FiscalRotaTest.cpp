// Routing of the façade: which family serves each model, operation by
// operation, and what a model outside every family gets.
#include "FiscalFixture.h"

namespace {

// One letter per model 0..28: B Bematech, S Sweda, D Daruma, T ItauTec,
// I IBM, E Elgin, R DataRegis, A Argentina, "-" none; lower case is a fixed
// answer of the row without printer traffic.
struct TCasoRota
{
    TOperacaoEcf operacao;
    const char *nome;
    const char *familias;
};

const TCasoRota kCasos[] = {
    //                                                       0         1         2
    //                                                       01234567890123456789012345678
    {TOperacaoEcf::StartImpFiscal, "StartImpFiscal",       "-BBSSSSDDB----BTISBBBBERDSAB-"},
    {TOperacaoEcf::IniciaImp, "IniciaImp",                 "-BBSSSSDDB----BTISBBBBERDSAB-"},
    {TOperacaoEcf::AbrePorta, "AbrePorta",                 "-BBSSSSDDB----B--SBBBBERDS-B-"},
    {TOperacaoEcf::StopImpFiscal, "StopImpFiscal",         "-BBSSSSDDB----B--SBBBBERDS-B-"},
    {TOperacaoEcf::Estado_Impressora, "Estado_Impressora", "-BBSSSSDDB----BTiSBBBBERDSAB-"},
    {TOperacaoEcf::RetornoImpFiscal, "RetornoImpFiscal",   "-BBSSSSDDB----B--SBBBB--DS-B-"},
    {TOperacaoEcf::Estado_Imp_Tef, "Estado_Imp_Tef",       "-BBSSSSddB-----ti-----erd-a--"},
    {TOperacaoEcf::BuscaTotGer, "BuscaTotGer",             "-BBSSSSDDBSSSSB--SBBBBERDS-B-"},
    {TOperacaoEcf::Leitura_X, "Leitura_X",                 "-BBSSSSDDB----BTISBBBBERDSAB-"},
    {TOperacaoEcf::ExportRedZ, "ExportRedZ",               "-BBSSSSDDBSSSSB-ISBBBBERDS-B-"},
    {TOperacaoEcf::Cancela_Ultimo_Item, "Cancela_Ultimo_Item", "-BBSSSSDD-SSSSB--SBBBBERDS-B-"},
    {TOperacaoEcf::Versao_Software_Basico, "Versao_Software_Basico", "-BB------B----B---BBBB-----B-"},
};

char Letra(TRotaEcf r)
{
    static const char letras[] = "-BSDTIERA";
    const char c = letras[int(r.familia)];
    return r.fixo ? char(QChar::fromLatin1(c).toLower().toLatin1()) : c;
}

} // namespace

TEST(FiscalRota, EveryModelOfEveryRoutedOperationGoesToItsFamily)
{
    for (const TCasoRota &c : kCasos) {
        std::string obtido;
        for (int modelo = 0; modelo <= 28; ++modelo)
            obtido += Letra(RotaEcf(c.operacao, modelo));
        EXPECT_EQ(obtido, c.familias) << c.nome;
    }
}

TEST(FiscalRota, StandardFamiliesLeaveTenToThirteenOut)
{
    EXPECT_EQ(FamiliaEcf(12), TFamiliaEcf::Nenhuma);
    EXPECT_EQ(FamiliaEcf(25), TFamiliaEcf::Sweda);
    EXPECT_EQ(FamiliaEcf(26), TFamiliaEcf::Argentina);
    EXPECT_EQ(FamiliaEcf(0), TFamiliaEcf::Nenhuma);
}

class FiscalRotaFacade : public FiscalFixture
{
};

// What the façade answers when the row sends a model nowhere, and that a
// routed call really reaches its family's driver (the families still to be
// built say so in the fiscal log).
TEST_F(FiscalRotaFacade, ModelsOutsideEveryFamilyGetTheRowsAnswerWithoutPrinterTraffic)
{
    for (int modelo : {0, 10, 12, 13, 28}) {
        SCOPED_TRACE(modelo);
        IdTipoImpFis = modelo;
        EXPECT_TRUE(StartImpFiscal(QStringLiteral("001")));
        EXPECT_FALSE(IniciaImp(true));
        EXPECT_FALSE(Estado_Impressora(true, false));
        EXPECT_EQ(RetornoImpFiscal(QStringLiteral("27"), true), QString());
        int status = 0;
        EXPECT_TRUE(Estado_Imp_Tef(status, QStringLiteral("T"), true));
        EXPECT_EQ(Codigo_Nacional_ECF(), QStringLiteral("000000"));
    }
    EXPECT_EQ(Ocorrencias(QStringLiteral("sem driver")), 0);
    EXPECT_EQ(Ocorrencias(QStringLiteral("nao ligada")), 0);
}

TEST_F(FiscalRotaFacade, TenToThirteenReachSwedaOnlyInTheirThreeOperations)
{
    IdTipoImpFis = 12;
    QString total = QStringLiteral("x");
    EXPECT_FALSE(BuscaTotGer(total));  // the Sweda driver is not built yet
    EXPECT_EQ(Ocorrencias(QStringLiteral("BuscaTotGer_Sweda")), 1);
    EXPECT_FALSE(Estado_Impressora(true, false));
    EXPECT_EQ(Ocorrencias(QStringLiteral("Estado_Imp_Sweda")), 0);
}

TEST_F(FiscalRotaFacade, FixedAnswersOfTheRowsNeedNoDriver)
{
    IdTipoImpFis = 16;  // IBM: always ready
    EXPECT_TRUE(Estado_Impressora(true, false));
    IdTipoImpFis = 24;  // Daruma counts as ready for TEF vouchers
    int status = 0;
    EXPECT_TRUE(Estado_Imp_Tef(status, QStringLiteral("T"), true));
    EXPECT_EQ(Ocorrencias(QStringLiteral("sem driver")), 0);
}

TEST_F(FiscalRotaFacade, TefCheckAnswersAtOnceUnlessTefVouchersFollow)
{
    IdTipoImpFis = 1;  // would ask an MP-20 printer that was never started
    int status = 0;
    EXPECT_TRUE(Estado_Imp_Tef(status, QStringLiteral("S"), true));
    EXPECT_TRUE(Estado_Imp_Tef(status, QStringLiteral("T"), false));
    IdTipoImpFis = 18;  // the detail-tape models count as ready
    EXPECT_TRUE(Estado_Imp_Tef(status, QStringLiteral("T"), true));
    EXPECT_TRUE(m_mensagens.empty());
    EXPECT_EQ(status, 0);
}

TEST_F(FiscalRotaFacade, SilentPrinterOnTefCheckEndsWithStatusThreeWhenTheOperatorGivesUp)
{
    IdTipoImpFis = 1;  // not started: every call finds its entry unbound
    m_respostas = {true, false};  // try again once, then give up
    int status = 0;
    EXPECT_FALSE(Estado_Imp_Tef(status, QStringLiteral("T"), true));
    EXPECT_EQ(status, 3);
    QStringList perguntas;
    for (const TMensagemVista &m : m_mensagens)
        if (m.simNao)
            perguntas << m.texto;
    EXPECT_EQ(perguntas, QStringList(2, QStringLiteral("Impressora não responde. Imprimir novamente?")));
    EXPECT_GE(Ocorrencias(QStringLiteral("nao ligada")), 2);
}
