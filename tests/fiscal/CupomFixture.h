// A started simulated Bematech printer and the sale's data sets, for the
// receipt and fiscal-day tests: the payments of a sale, the till's payment
// kinds, and the printer's state read back as the simulator keeps it.
#pragma once

#include "FiscalFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// One payment line of a sale; DefinePagamentos turns each one into a row of m_mov, and the columns
// it has no member for (NRORDTROCO, CDBANCARTCR, CDTIPORECEORIG) stay unset in that row.
struct TPagamentoTeste
{
    QString tipoMov;  // IDTIPOMOVIVE
    QString tipoRece; // CDTIPORECE
    double valor;
    // The date is fixed, so 90 gives 11:30 and 5 gives 10:05 on the same day; rows keep the order
    // of the list, not the order of their times.
    int minuto;       // entry time, minutes after 10:00
};

// Arguments of the closing that the tests vary; the rest are a counter sale.
struct TFechamentoTeste
{
    // Fecha passes these straight to FechaCupom; a default closing has zero discount, surcharge
    // and change, no change voucher and no TEF.
    double desconto = 0, acrescimo = 0, troco = 0;
    bool valeTroco = false, transTef = false;
    QString utilTef = QStringLiteral("N");
    QString operador = QStringLiteral("12"), nmOperador = QStringLiteral("ANA");
    QString mesa, senha, obs, cnpj, nome, tefReduzido = QStringLiteral("N");
    // Passed to FechaCupom as given; null unless a test points it at a list it owns itself.
    QStringList *viaTef = nullptr;
};

// Builds on FiscalFixture's sandbox: Prepara must run first, because it sets m_modelo and
// m_formaCartao, which Estado, Papel, DefineTipos and Fecha all read.
class CupomFixture : public FiscalFixture
{
protected:
    // Models 1, 2 and 9 are served by the Mp20fi32 simulator and every other model by BemaFI32, so
    // Controle reaches the same simulated printer that the façade started.
    static const char *Biblioteca(int modelo) { return modelo == 1 || modelo == 2 || modelo == 9 ? "Mp20fi32.dll" : "BemaFI32.dll"; }

    // Starts the printer of `modelo` with a quiet register and the forms
    // "Dinheiro" (the printer's first) and "Cartao" programmed.
    void Prepara(int modelo)
    {
        // No printer from an earlier step is bound anymore when the simulator is reset.
        Reinicia();
        Controle(Biblioteca(modelo), QStringLiteral("reset"));
        // Messages raised before this sale are dropped, so a test sees only its own.
        m_mensagens.clear();
        // Must be set before DefineTipos below, which picks the cash form code by model, and
        // before any call to Estado or Papel.
        m_modelo = modelo;
        // The default row has CAMPO01 "N" and no stored grand total.
        GravaVendralDe(TLinhaRegistro{});
        // On failure the fiscal log is shown beside the assertion.
        ASSERT_TRUE(Inicia(modelo)) << Log().toStdString();
        ASSERT_TRUE(Config_FormaPg_Bematech(QStringLiteral("Cartao"), false, false));
        // Models 1 and 2 take the card form code from the printer's answer to "71"; the other
        // models use "S".
        m_formaCartao = modelo == 1 || modelo == 2 ? RetornoImpFiscal_Bematech(QStringLiteral("71"), true)
                                                   : QStringLiteral("S");
        DefineTipos(m_formaCartao);
    }

    // A reply that is not a JSON object gives an empty object, so Dia, DocAberto and TotalForma
    // then read 0 (or -1 for an unknown form).
    QJsonObject Estado() const
    {
        return QJsonDocument::fromJson(Controle(Biblioteca(m_modelo), QStringLiteral("state")).toUtf8()).object();
    }
    // The simulator sends numbers as JSON strings; a missing key, or a value sent as a JSON
    // number, gives an empty string and so 0.
    static qint64 Num(const QJsonObject &o, const char *k) { return o.value(QLatin1String(k)).toString().toLongLong(); }
    qint64 Dia(const char *k) const { return Num(Estado().value(QStringLiteral("day")).toObject(), k); }
    int DocAberto() const { return Estado().value(QStringLiteral("doc")).toObject().value(QStringLiteral("kind")).toInt(); }
    // Each call asks the simulator again; -1 tells apart a form that is not programmed from one
    // whose day total is 0.
    qint64 TotalForma(const QString &nome) const
    {
        for (const QJsonValue &f : Estado().value(QStringLiteral("forms")).toArray())
            if (f.toObject().value(QStringLiteral("name")).toString() == nome)
                return Num(f.toObject(), "day");
        return -1;
    }
    // Empty when the simulator's paper file cannot be opened.
    QString Papel() const
    {
        QFile f(Controle(Biblioteca(m_modelo), QStringLiteral("paper-path")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // Opens a receipt with no customer; Vende shares the same TEF flags, so a test changes
    // m_utilTef or m_transTef before both.
    bool Abre()
    {
        int codigo = 0;
        QString cnpj, nome, endereco, nr, ccf;
        return AbreCupom(codigo, cnpj, nome, endereco, nr, ccf, {}, {}, {}, {}, {}, {}, m_utilTef, m_transTef);
    }

    // The description is built from the code, so "7" is sold as "PRODUTO 7", unit "UN"; the status
    // VendaItem sets is thrown away.
    bool Vende(const QString &codigo, const QString &aliquota, double qt, double preco, double desconto = 0)
    {
        int status = 0;
        return VendaItem(status, QString(), QStringLiteral("D"), codigo, QStringLiteral("PRODUTO ") + codigo, aliquota,
                         QStringLiteral("T"), qt, preco, desconto, QStringLiteral("UN"), {}, {}, m_utilTef, m_transTef);
    }

    void DefinePagamentos(const QList<TPagamentoTeste> &linhas)
    {
        // The columns are defined only on the first call; later calls reuse the open dataset.
        TFieldDefs &f = m_mov.FieldDefs();
        if (!m_mov.Active()) {
            f.Add(QStringLiteral("IDTIPOMOVIVE"), ftString, 1);
            f.Add(QStringLiteral("DTHRINCMOV"), ftDateTime);
            f.Add(QStringLiteral("CDTIPORECE"), ftString, 3);
            f.Add(QStringLiteral("VRMOVIVEND"), ftFloat);
            f.Add(QStringLiteral("NRORDTROCO"), ftString, 3);
            f.Add(QStringLiteral("CDBANCARTCR"), ftString, 10);
            f.Add(QStringLiteral("CDTIPORECEORIG"), ftString, 3);
            m_mov.CreateDataSet();
        }
        // Rows from an earlier call are dropped, so each call replaces the sale's whole payment
        // list.
        m_mov.EmptyDataSet();
        for (const TPagamentoTeste &p : linhas) {
            m_mov.Append();
            m_mov.FieldByName(QStringLiteral("IDTIPOMOVIVE")).SetAsString(p.tipoMov);
            m_mov.FieldByName(QStringLiteral("DTHRINCMOV"))
                .SetValue(QDateTime(QDate(2025, 3, 10), QTime(10, 0)).addSecs(60 * p.minuto));
            m_mov.FieldByName(QStringLiteral("CDTIPORECE")).SetAsString(p.tipoRece);
            m_mov.FieldByName(QStringLiteral("VRMOVIVEND")).SetAsFloat(p.valor);
            m_mov.Post();
        }
    }

    // Kinds "001" cash and "002" card of the till, as the start loaded them.
    void DefineTipos(const QString &formaCartao)
    {
        // Same pattern as DefinePagamentos: columns once, rows rebuilt on every call.
        if (!m_tipos.Active()) {
            TFieldDefs &f = m_tipos.FieldDefs();
            f.Add(QStringLiteral("CDTIPORECE"), ftString, 3);
            f.Add(QStringLiteral("NMTIPORECE"), ftString, 40);
            f.Add(QStringLiteral("IDTIPORECE"), ftString, 1);
            f.Add(QStringLiteral("CDFPIMPFIS"), ftString, 10);
            m_tipos.CreateDataSet();
        }
        m_tipos.EmptyDataSet();
        // Models 1 and 2 program cash as "01", the others as "S".
        const bool mp20 = m_modelo == 1 || m_modelo == 2;
        for (const auto &[cd, nm, id, fp] :
             {std::tuple{"001", "Dinheiro", "1", mp20 ? QStringLiteral("01") : QStringLiteral("S")},
              std::tuple{"002", "Cartao", "3", formaCartao}}) {
            m_tipos.Append();
            m_tipos.FieldByName(QStringLiteral("CDTIPORECE")).SetAsString(QString::fromLatin1(cd));
            m_tipos.FieldByName(QStringLiteral("NMTIPORECE")).SetAsString(QString::fromLatin1(nm));
            m_tipos.FieldByName(QStringLiteral("IDTIPORECE")).SetAsString(QString::fromLatin1(id));
            m_tipos.FieldByName(QStringLiteral("CDFPIMPFIS")).SetAsString(fp);
            m_tipos.Post();
        }
    }

    bool Fecha(const TFechamentoTeste &f, int &status)
    {
        // Builds the payment kinds if Prepara did not.
        if (!m_tipos.Active())
            DefineTipos(m_formaCartao);
        // FechaCupom gets a local copy of NrCupom, not the global itself.
        QString nr = NrCupom;
        // m_mov is handed over whether or not DefinePagamentos filled it.
        return FechaCupom(status, nr, f.valeTroco, true, f.desconto, f.troco, f.acrescimo, f.utilTef, f.obs, f.transTef,
                          {}, &m_mov, &m_tipos, {}, {}, {}, {}, f.cnpj, f.nome, f.mesa, f.operador, f.nmOperador, {},
                          QStringLiteral("N"), {}, QStringLiteral("0"), {}, {}, {}, f.senha, nullptr, nullptr, nullptr,
                          QStringLiteral("1"), QStringLiteral("0"), 0, 0, {}, f.viaTef, f.tefReduzido);
    }
    // For tests that do not check the status.
    bool Fecha(const TFechamentoTeste &f = {})
    {
        int status = 0;
        return Fecha(f, status);
    }

    // 0 until Prepara runs; chooses the simulator library and the cash form code.
    int m_modelo = 0;
    QString m_formaCartao;
    QString m_utilTef = QStringLiteral("N");
    bool m_transTef = false;
    TClientDataSet m_mov, m_tipos;
};
