// Golden texts of the receipt footer, by sale kind and printer family.
#include "FiscalFixture.h"

namespace {

class BematechRodape : public FiscalFixture
{
protected:
    // Base counter sale: operator 12 named N, screen type 1, no balance printed.
    static TDadosRodape Balcao()
    {
        TDadosRodape d;
        d.operador = QStringLiteral("12");
        d.nmOperador = QStringLiteral("N");
        d.idTpTelaVe = QStringLiteral("1");
        d.tipoSaldo = QStringLiteral("0");
        d.impSaldoCupom = QStringLiteral("0");
        return d;
    }
    // The operator line as the footer prints it; F is the supplier line.
    static QString Op() { return MsgFiscal(QStringLiteral("Operador")) + QStringLiteral(": 12 - N"); }
    static QString F() { return LinhaFornecedor_Bematech(); }

    // Balance families: code, name, balance.
    static void Familias(TClientDataSet &ds, const QList<std::tuple<QString, QString, double>> &linhas)
    {
        ds.FieldDefs().Add(QStringLiteral("CDFAMILISALD"), ftString, 4);
        ds.FieldDefs().Add(QStringLiteral("NMFAMILISALD"), ftString, 30);
        ds.FieldDefs().Add(QStringLiteral("VRSALDCONFAM"), ftFloat);
        ds.CreateDataSet();
        for (const auto &[cd, nm, v] : linhas) {
            ds.Append();
            ds.FieldByName(QStringLiteral("CDFAMILISALD")).SetAsString(cd);
            ds.FieldByName(QStringLiteral("NMFAMILISALD")).SetAsString(nm);
            ds.FieldByName(QStringLiteral("VRSALDCONFAM")).SetAsFloat(v);
            ds.Post();
        }
    }
};

} // namespace

// Model 18 prints a blank line, the operator and the supplier line. Model 1 puts the supplier
// first and ends with "\r\n\n\r\n". Model 21 prints only the operator name. A table of 7 prints as
// Mesa with the password; 12345 prints as Comanda.
TEST_F(BematechRodape, CounterSaleByFamily)
{
    const QString mesa = MsgFiscal(QStringLiteral("Mesa")) + QStringLiteral("  : 7           - ");
    const QString senha = MsgFiscal(QStringLiteral("SENHA")) + QStringLiteral("45");
    struct Caso
    {
        int modelo;
        QString mesa, senha;
        QString esperado;
    };
    const Caso casos[] = {
        {18, {}, {}, QStringLiteral("\n") + Op() + QStringLiteral("\r\n") + F()},
        {1, {}, {}, F() + QStringLiteral("\r\n") + Op() + QStringLiteral("\r\n\n\r\n")},
        {21, {}, {}, QStringLiteral("N\r\n\n") + F()},
        {18, QStringLiteral("7"), QStringLiteral("45"), mesa + senha + QStringLiteral("\n") + Op() + QStringLiteral("\r\n") + F()},
        {18, QStringLiteral("12345"), {}, MsgFiscal(QStringLiteral("Comanda")) + QStringLiteral(" : 12345   - \n") + Op() + QStringLiteral("\r\n") + F()},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.modelo);
        IdTipoImpFis = c.modelo;
        TDadosRodape d = Balcao();
        d.mesaComanda = c.mesa;
        d.senha = c.senha;
        EXPECT_EQ(MontaRodape_Bematech(d).toStdString(), c.esperado.toStdString());
    }
}

// CER and COO add the table-check line, and the CPF note is centred in 47 columns. Only model 1
// prints the tax number and name lines, with the supplier ahead of the operator.
TEST_F(BematechRodape, TaxNumberNoteAndTableCheck)
{
    TDadosRodape d = Balcao();
    d.cnpjCpf = QStringLiteral("12345678909");
    d.nome = QStringLiteral("JOSE");
    d.mensCpfCup = QStringLiteral("CPF NA NOTA");
    d.obsCupFis = QStringLiteral("VOLTE SEMPRE");
    d.coo = QStringLiteral("000012");
    d.cer = QStringLiteral("000003");
    IdTipoImpFis = 18;
    EXPECT_EQ(MontaRodape_Bematech(d),
              MsgFiscal(QStringLiteral("Conf_mesa")) + QStringLiteral(" - CER 000003 - COO 000012\n") + QStringLiteral("\n")
                  + Op() + QStringLiteral("\r\n") + Centraliza(QStringLiteral("CPF NA NOTA"), 47) + QStringLiteral("\r\n")
                  + QStringLiteral("VOLTE SEMPRE\r\n") + F());
    IdTipoImpFis = 1;
    const QString cnpj = MsgFiscal(QStringLiteral("CNPJCPF")) + QStringLiteral(" : 12345678909\n");
    const QString nome = MsgFiscal(QStringLiteral("Nome")) + QStringLiteral(" : JOSE\n");
    EXPECT_EQ(MontaRodape_Bematech(d), cnpj + nome + F() + QStringLiteral("\r\n") + Op() + QStringLiteral("\r\n\r\n")
                                           + Centraliza(QStringLiteral("CPF NA NOTA"), 47)
                                           + QStringLiteral("\r\nVOLTE SEMPRE\r\n"));
}

// The balance is the families' 30 + 20 less somaSaldo 12.5, so 37,50. The consumer line is cut to
// 40 characters.
TEST_F(BematechRodape, ConsumerBalanceAfterTheSale)
{
    TClientDataSet familias;
    Familias(familias, {{QStringLiteral("01"), QStringLiteral("LANCHE"), 30.0}, {QStringLiteral("02"), QStringLiteral("BEBIDA"), 20.0}});
    TDadosRodape d = Balcao();
    d.consumidor = QStringLiteral("777");
    d.nmConsumidor = QStringLiteral("UM NOME DE CONSUMIDOR BEM COMPRIDO DEMAIS");
    d.tipoSaldo = QStringLiteral("1");
    d.saldoFam = &familias;
    d.somaSaldo = 12.5;
    IdTipoImpFis = 18;
    const QString consumidor = (MsgFiscal(QStringLiteral("Consumidor")) + QStringLiteral(" : 777 - ") + d.nmConsumidor).left(40);
    EXPECT_EQ(MontaRodape_Bematech(d), consumidor + QStringLiteral("\n") + MsgFiscal(QStringLiteral("Sald_Cons"))
                                           + QStringLiteral("37,50\n\n") + Op() + QStringLiteral("\r\n") + F());
}

// LANCHE shows 30 - 8 = 22 and the total 50 - 8 = 42. Names are padded to 25 and amounts
// right-aligned in 22. With three families only the total appears: 55 - 8 = 47. Client and
// consumer are centred in 48, with a 48-space line after.
TEST_F(BematechRodape, FamilyStatementListsAtMostTwoFamilies)
{
    TClientDataSet duas, tres, vendidas;
    Familias(duas, {{QStringLiteral("01"), QStringLiteral("LANCHE"), 30.0}, {QStringLiteral("02"), QStringLiteral("BEBIDA"), 20.0}});
    Familias(tres, {{QStringLiteral("01"), QStringLiteral("LANCHE"), 30.0}, {QStringLiteral("02"), QStringLiteral("BEBIDA"), 20.0},
                    {QStringLiteral("03"), QStringLiteral("DOCE"), 5.0}});
    Familias(vendidas, {{QStringLiteral("01"), QStringLiteral("LANCHE"), 8.0}});
    TDadosRodape d = Balcao();
    d.idTpTelaVe = QStringLiteral("2");
    d.cliente = QStringLiteral("C1");
    d.nmCliente = QStringLiteral("EMPRESA");
    d.consumidor = QStringLiteral("777");
    d.nmConsumidor = QStringLiteral("ANA");
    d.tipoSaldo = QStringLiteral("1");
    d.famSaldo = &vendidas;
    d.somaSaldo = 8;
    IdTipoImpFis = 18;
    const QString corpo = Centraliza(QStringLiteral("C1 - EMPRESA"), 48) + '\n' + Centraliza(QStringLiteral("777 - ANA"), 48) + '\n';
    const QString fim = F() + QStringLiteral("\r\n") + Op() + QStringLiteral("\r\n");
    d.saldoFam = &duas;
    EXPECT_EQ(MontaRodape_Bematech(d), QStringLiteral("\r\n\n") + corpo + TamFixo(QStringLiteral("LANCHE"), 25)
                                           + TamFixoR(QStringLiteral("22,00"), 22) + '\n' + TamFixo(QStringLiteral("BEBIDA"), 25)
                                           + TamFixoR(QStringLiteral("20,00"), 22) + '\n' + TamFixo(QStringLiteral("Saldo Total"), 25)
                                           + TamFixoR(QStringLiteral("42,00"), 22) + '\n' + QString(48, ' ') + '\n' + fim);
    d.saldoFam = &tres;
    EXPECT_EQ(MontaRodape_Bematech(d), QStringLiteral("\r\n\n") + corpo + TamFixo(QStringLiteral("Saldo Total"), 25)
                                           + TamFixoR(QStringLiteral("47,00"), 22) + '\n' + QString(48, ' ') + '\n' + fim);
}

// Each entry is split at newlines and each line padded to 40. Of the first list only REDE, VISA
// and APROVADA appear, without QUARTA or the unterminated "sem fim". Here the operator line ends
// with '\n' alone.
TEST_F(BematechRodape, ReducedTefVoucherKeepsTheLinesItHas)
{
    TDadosRodape d = Balcao();
    d.utilTef = QStringLiteral("T");
    d.transTef = true;
    d.imprCupTefRed = QStringLiteral("S");
    IdTipoImpFis = 18;
    QStringList tres{QStringLiteral("REDE\nVISA\n"), QStringLiteral("APROVADA\nQUARTA\nsem fim")};
    d.viaTef = &tres;
    EXPECT_EQ(MontaRodape_Bematech(d), TamFixo(QStringLiteral("REDE"), 40) + '\n' + TamFixo(QStringLiteral("VISA"), 40) + '\n'
                                           + TamFixo(QStringLiteral("APROVADA"), 40) + QStringLiteral("\n\n") + Op() + '\n' + F());
    QStringList uma{QStringLiteral("REDE\n")};
    d.viaTef = &uma;
    EXPECT_EQ(MontaRodape_Bematech(d), TamFixo(QStringLiteral("REDE"), 40) + QStringLiteral("\n\n") + Op() + '\n' + F());
}
