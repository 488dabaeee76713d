// Daruma fiscal printers (models 7, 8, 24).
//
// The operations the fiscal facade routes to this family. Until the family is
// built every one answers as a driver whose printer is not ready: false, an
// empty text or date, outputs untouched, and an error line in the fiscal log.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

// A forward declaration is enough, since only pointers and pointer references to TClientDataSet
// appear in these signatures. Including this header does not bring in the class definition.
class TClientDataSet;

bool StartImpFis_Daruma(const QString &);
bool AbrePorta_Daruma(const QString &);
void CarregaTot_Daruma(TClientDataSet *);
void CarregaRec_Daruma(TClientDataSet *);
void CarregaAliq_Daruma();
bool AbreCupom_Daruma(int &, const QString &, const QString &, const QString &, const QString &, const QString &, bool);
// The int reference is an output the stub never writes. A caller must not rely on it after a false
// result.
bool VendaItem_Daruma(int &, const QString &, const QString &, const QString &, const QString &, double, double, double, const QString &, const QString &, bool);
bool FechRelatGerenc_Daruma(bool, bool);
bool RetornoAliq_Daruma();
bool MemoFiscal_Daruma(const QString &, const QString &, const QString &, const QString &);
bool RelGerencial_Daruma();
bool Cancela_ItGenerico_Daruma(const QString &, bool);
bool Cancela_Cupom_Daruma(bool, bool, QString &, bool);
bool Cupom_NFiscNVinc_Daruma(const QString &, const QString &, const QString &, const QString &);
bool Nomeia_TotParcial_Daruma(const QString &, const QString &, const QString &, const QString &, bool, bool);
// One of the few operations with a text result. The stub answers an empty string, not a status.
QString Estado_Gaveta_Daruma();
bool Config_FormaPg_Daruma(const QString &, bool, bool);
bool Leitura_Totais_Daruma(bool, bool);
bool Leitura_X_Daruma(const QString &);
bool Reducao_Z_Daruma(const QString &);
// Every reference parameter here is an output that the stub leaves untouched, the QString ones and
// the data sets included.
bool FechaCupom_Daruma(int &, bool, bool, bool, const QString &, const QString &, const QString &, TClientDataSet *, TClientDataSet *, double, double, double, QString &, QString &, QString &, QString &, QString &, QString &, QString &, QString &, QString &, QString &, QString &, QString &, QString &, TClientDataSet *, TClientDataSet *, TClientDataSet *, const QString &, double, double, const QString &, const QString &, const QString &, const QString &);
void StopImpFiscal_Daruma();
bool Totaliza_NFiscal_Daruma(const QString &, const QString &);
bool IniciaImp_Daruma(bool);
// Same parameter types as RetornoImpFiscal_Bematech, a code and a bool. The Daruma version ignores
// both and returns an empty string.
QString RetornoImpFiscal_Daruma(const QString &, bool);
bool Suprimento_Daruma(double);
// Same shape as Estado_Imp_Bematech. Here both flags are ignored and the answer is always false.
bool Estado_Imp_Daruma(bool, bool);
bool Conferencia_Daruma(const QString &, const QString &, const QString &, const QString &, const QVariant &, double, double, double, double, double, double, double);
bool FechaPorta_Daruma();
bool Abre_Gaveta_Daruma(bool);
bool Sangria_Daruma(double);
void CodigoBarra_Daruma(const QString &, const QString &);
bool ImprimeTef_Daruma(QStringList *, QStringList *, QStringList *, QStringList *, const QString &, const QString &, const QString &, double, double, int);
void RelProd_Daruma(QString &, TClientDataSet *, const QString &, const QString &, const QString &, bool &);
bool Comp_DebitoCons_Daruma(const QVariant &, double, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, double, double, const QString &);
bool Compr_Cred_Daruma(TClientDataSet *, double, const QString &, const QString &, const QString &);
bool Cancela_Cred_Daruma(const QString &, const QString &, const QString &, const QString &, const QString &, double, double, const QString &);
bool Cabecalho_Daruma(const QString &, const QString &, const QString &, const QString &);
bool ImpSaldo_Daruma(TClientDataSet *, const QString &, const QString &);
bool SaldoNeg_Daruma(TClientDataSet *, TClientDataSet *, const QString &, const QString &, const QString &, const QString &);
bool ImprimeProdBloq_Daruma(TClientDataSet *);
bool Extrato_Daruma(TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, const QString &, const QString &, const QString &, const QString &, const QString &, TClientDataSet *);
bool Saldo_CredPessoal_Daruma(const QString &, TClientDataSet *);
bool VerificaTotalizador_Daruma();
// Same signature as BuscaTotGer_Bematech. That function returns true whenever a family is found,
// while this one returns false and leaves the total untouched.
bool BuscaTotGer_Daruma(QString &);
bool Abre_Comp_NFiscalVinc_Daruma(const QString &, const QString &, const QString &);
bool Numero_Cupom_Daruma();
// The TClientDataSet pointer references and the bool reference are outputs. The stub assigns none
// of them, so the caller's pointers stay as they were.
bool GeraReciboSangria_Daruma(QString &, TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, const QDateTime &, bool, bool, TClientDataSet *&, TClientDataSet *&, TClientDataSet *&, TClientDataSet *&, bool &, TClientDataSet *, const QString &, const QString &, const QString &, const QString &, const QString &, bool, bool, bool);
bool Abertura_Mesa_Daruma(const QString &, const QString &, const QString &, const QString &, const QVariant &, double, double, double, double, double, double, double);
bool Cancela_UltimoItem_Daruma();
bool ExportRedZ_Daruma(TClientDataSet *, TClientDataSet *&, TClientDataSet *&, TClientDataSet *&, TClientDataSet *&);
bool DadosUltimaReducao_Daruma(QString &);
// The result is a default-constructed QDateTime, for which isValid() is false.
QDateTime DataMov_Daruma();

// Receipt number taken from the printer's reply when a receipt is opened.
extern QString stNrCupom;
