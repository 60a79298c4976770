// The schema's tables and columns, the DDL of each engine and the numbered
// migrations. Text columns compare without regard to case on both engines
// (NOCASE on SQLite, citext on PostgreSQL), as the statements expect.
#include "app/data/VIZuEsquema.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include "app/data/EVIZuDados.h"

namespace vizu {

namespace {

using T = TTipoColuna;

TColuna Id(const char* n) { return {n, T::Identidade}; }
TColuna Int(const char* n) { return {n, T::Inteiro}; }
TColuna Txt(const char* n, int w) { return {n, T::Texto, w}; }
TColuna Chr(const char* n, int w) { return {n, T::TextoFixo, w}; }
TColuna Dec(const char* n, int p, int s) { return {n, T::Decimal, p, s}; }
TColuna Dh(const char* n) { return {n, T::DataHora}; }
TColuna Flt(const char* n) { return {n, T::Real}; }

std::vector<TTabela> Montar() {
  return {
      {"Emitente",
       {Id("Codigo"), Txt("Nome", 50), Txt("Cnpj", 14), Txt("IE", 30), Txt("Fantasia", 30), Txt("Endereco", 40),
        Txt("Numero", 6), Txt("Bairro", 35), Txt("Municipio", 35), Int("CodMunicipio"), Txt("UF", 2),
        Txt("Cep", 8), Int("CPais"), Txt("Pais", 20), Txt("Fone", 10), Txt("UF_WEB", 2), Txt("Ambiente", 1),
        Txt("SerirCert", 60), Txt("VisualizaDANFE", 1), Int("NViasDANFE"), Int("NumeroNFProd"),
        Int("NumeroNFHomolg"), Txt("Obs", 30), Txt("Campo_1", 40), Int("Campo_2"), Txt("FonteInforma", 10),
        Txt("IdCSC", 6), Txt("CSC", 36), Txt("tipoCertificado", 2)}},
      {"Clientes",
       {Id("Codigo"), Txt("Nome", 50), Txt("Endereco", 30), Txt("Numero", 5), Txt("Bairro", 20), Txt("Cidade", 15),
        Txt("Estado", 2), Txt("Cep", 10), Txt("Fone", 13), Txt("cnpj", 14), Txt("Complemento", 20), Txt("IE", 30),
        Int("CodigoMun"), Txt("email", 120), Txt("ISUF", 30)}},
      {"produtos",
       {Id("Codigo"), Dh("data"), Dec("Preco", 10, 2), Txt("FeitoPor", 20), Txt("Unidade", 2),
        Dec("Desconto", 18, 0), Txt("OrigemP", 1), Txt("NCM", 8), Dec("ICMS_Pauta", 10, 2),
        Dec("PercTribAprox", 10, 2), Txt("Cod_Anp", 9), Txt("UFCombustivel", 2), Txt("CEST", 7),
        Txt("CodigoBarras", 16), Txt("Descricao", 60), Txt("infAdicProduto", 500), Dec("vPart", 13, 2),
        Chr("med", 1), Txt("cprodANVISA", 13), Dec("vPMC", 13, 2), Chr("rastro", 1), Txt("nLote", 20),
        Dec("qLote", 8, 3), Dh("dFab"), Dh("dVal"), Txt("UnTrib", 3), Dec("PesoL", 10, 3), Dec("pGLP", 7, 4),
        Dec("pGNn", 7, 4), Dec("pGNi", 7, 4), Txt("CodInterno", 16)}},
      {"tbTipoOperacao", {Id("Codigo"), Txt("Descricao", 40)}},
      {"Tb_TribProduto",
       {Id("Id_TbTribPord"), Int("Id_produto"), Txt("Cfop", 5), Txt("Cst_Icms", 6), Dec("vBCIcms", 7, 2),
        Dec("Aliq_Icms", 7, 2), Dec("Aliq_IcmsFE", 7, 2), Txt("Cst_Pis", 5), Dec("Aliq_Pis", 7, 2),
        Txt("Cst_Cofins", 5), Dec("Aliq_Cofins", 7, 2), Txt("Cst_IPI", 6), Dec("Aliq_IPI", 7, 2),
        Txt("ModBCIcms", 1), Int("codReceita"), Int("idTipoOperacao"), Txt("RegimeTributacao", 1),
        Txt("cEnqIPI", 3), Dec("pFCP", 13, 2), Dec("pST", 5, 2), Txt("CodSeloIPI", 10), Int("QtdeSeloIPI"),
        Dec("vBCICMSRetST", 13, 2), Dec("vPERCICMSRETST", 13, 2), Dec("VBCICMSDEST", 13, 2),
        Dec("VPERCICMSDESTST", 13, 2), Dec("ad_rem", 5, 4)}},
      {"ProdAtivoFixo",
       {Id("Codigo"), Dh("data"), Txt("Descricao", 120), Dec("Preco", 10, 2), Txt("Unidade", 2),
        Txt("OrigemP", 1), Txt("Regime_ICMS", 1), Txt("CST_ICMS", 6), Txt("ModBC_ICMS", 1), Txt("CST_PIS", 5),
        Txt("CST_COFINS", 5), Dec("Aliq_PIS", 5, 2), Dec("Aliq_CONFINS", 5, 2), Dec("ICMS_Pauta", 10, 2),
        Dec("Aliq_ICMS", 5, 2), Txt("NCM", 8), Dec("PercTribAprox", 10, 2), Txt("CEST", 7), Txt("CST_IPI", 6),
        Dec("Aliq_IPI", 5, 2), Txt("infAdProd", 500), Txt("cEnqIPI", 3), Txt("CodigoBarras", 14),
        Txt("CodInterno", 30)}},
      {"ConfigNfe",
       {Id("Codigo"), Txt("LocalArqXML", 150), Txt("LocalArqXMLTeste", 150), Txt("Web_UF", 2),
        Txt("LocalRave", 150), Txt("LocalSchema", 150), Txt("Obs", 50)}},
      {"VendaNfe",
       {Id("id"), Int("numNota"), Dh("dtEmissao"), Txt("Tipo", 3), Txt("Cliente", 60), Txt("cpfCNPJ", 14),
        Int("Status"), Txt("descStatus", 50), Txt("chaveNfe", 44), Dec("Valor", 10, 2), Txt("Usuario", 40),
        Txt("Protocolo", 40), Txt("ambiente", 1), Txt("modelo", 2), Txt("CnpjEmitente", 14),
        Txt("DigestValue", 50), Txt("cfop", 5),
        // The workstation that wrote the row: leaving the program removes
        // only its own unsent notes.
        {"Estacao", T::Texto, 15, 0, 2}}},
      {"ItensVendaNfe",
       {Id("id"), Int("NumeroNota"), Int("CodProduto"), Txt("Descricao", 50), Dec("Qtde", 13, 4), Dec("Preco", 10, 2),
        Dec("TotalItems", 10, 2), Txt("cfop", 5),
        // A note's items are those of its issuer and environment too: numbers
        // repeat across issuers and between the two environments. Named apart
        // from VendaNfe's columns so that statements joining both stay unambiguous.
        {"EmitenteNota", T::Texto, 14, 0, 2}, {"AmbienteNota", T::Texto, 1, 0, 2}}},
      {"ControleCCorrecao",
       {Id("Codigo"), Dh("Data"), Txt("Protocolo", 16), Txt("NumeroNfe", 10), Txt("chave", 44),
        Txt("Correcao", 200), Txt("sequencia", 2), Txt("Status", 3), Txt("Motivo", 200), Txt("Usuario", 40)}},
      {"NFECANINUT",
       {Id("Codigo"), Dh("Data"), Txt("Ambiente", 2), Txt("MotivoSist", 1), Txt("DataHoraRet", 25),
        Txt("Protocolo", 15), Txt("NInicial", 10), Txt("NFinal", 10), Txt("CNPJ", 14)}},
      {"cemissaonfe",
       {Id("Codigo"), Dh("Data"), Txt("Cliente", 60), Txt("NNota", 10), Dec("Valor", 10, 2), Txt("EmitidoPor", 30),
        Txt("chaveAcesso", 44), Txt("cnpj", 14), Txt("Ambiente", 1), Txt("Status", 1), Txt("cnpjEmitente", 14)}},
      {"ibpt",
       {Txt("ncm", 10), Dec("nacionalfederal", 10, 2), Dec("importadosfederal", 10, 2), Dec("estadual", 10, 2),
        Dec("municipal", 10, 2)}},
      {"Transp",
       {Id("Codigo"), Txt("Nome", 60), Txt("Endereco", 50), Txt("CNPJ_T", 14), Txt("IE_T", 15),
        Txt("Complemento", 15), Txt("Cidade", 20), Txt("UF_T", 2)}},
      {"CADCFOP",
       {Id("CODIGO"), Txt("CFOP", 5), Txt("OBSNOTA", 200), Txt("OBS_FIXA", 2000), Txt("Descricao", 150)}},
      {"autorizaxml", {Id("Codigo"), Txt("Nome", 50), Txt("Cnpj", 14), Txt("Cargo", 35)}},
      {"Credenciadora", {Id("codigo"), Txt("nome", 40), Txt("cnpj", 14)}},
      {"ControleSerieNfe", {Int("Serie")}},
      // senha holds the salted hash (see VIZuSenhas.h), hence wider than the
      // six characters of the reversible form it replaces.
      {"Usuarios", {Id("codigo"), Txt("nome", 40), Txt("senha", 200), Txt("Situacao", 1)}},
      // Filled from the IBGE list (the original read it from a separate file).
      {"CodMunicipio", {Txt("UF", 255), Flt("Codigo"), Txt("NOME", 255)}},
  };
}

void Executar(QSqlDatabase& db, const QString& sql) {
  QSqlQuery q(db);
  if (!q.exec(sql)) {
    throw EVIZuDados(q.lastError().text().toStdString() + " [" + sql.toStdString() + "]");
  }
}

}  // namespace

void ExecutarDireto(QSqlDatabase& db, const QString& sql) { Executar(db, sql); }

const std::vector<TTabela>& TabelasDoEsquema() {
  static const std::vector<TTabela> tabelas = Montar();
  return tabelas;
}

const TTabela* AcharTabela(QStringView nome) {
  for (const TTabela& t : TabelasDoEsquema()) {
    if (nome.compare(QLatin1StringView(t.nome), Qt::CaseInsensitive) == 0) return &t;
  }
  return nullptr;
}

const TColuna* AcharColuna(const TTabela& tabela, QStringView nome) {
  for (const TColuna& c : tabela.colunas) {
    if (nome.compare(QLatin1StringView(c.nome), Qt::CaseInsensitive) == 0) return &c;
  }
  return nullptr;
}

QString DeclaracaoDaColuna(const TColuna& c, TMotorBanco motor) {
  const bool pg = motor == TMotorBanco::PostgreSQL;
  QString tipo;
  switch (c.tipo) {
    case T::Identidade:
      tipo = pg ? "INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY" : "INTEGER PRIMARY KEY AUTOINCREMENT";
      break;
    case T::Inteiro:
      tipo = "INTEGER";
      break;
    case T::Texto:
      tipo = pg ? QString("citext") : QString("VARCHAR(%1) COLLATE NOCASE").arg(c.largura);
      break;
    case T::TextoFixo:
      tipo = pg ? QString("citext") : QString("CHAR(%1) COLLATE NOCASE").arg(c.largura);
      break;
    case T::Decimal:
      tipo = QString("NUMERIC(%1,%2)").arg(c.largura).arg(c.escala);
      break;
    case T::DataHora:
      // One stored format on SQLite (text that sorts as it reads), so that
      // BETWEEN and comparisons work as on a server.
      tipo = pg ? "TIMESTAMP(3)" : "TEXT";
      break;
    case T::Real:
      tipo = pg ? "DOUBLE PRECISION" : "REAL";
      break;
  }
  return QString::fromLatin1(c.nome) + ' ' + tipo;
}

QString CriacaoDaTabela(const TTabela& tabela, TMotorBanco motor, int versao) {
  QStringList colunas;
  for (const TColuna& c : tabela.colunas) {
    if (c.desde <= versao) colunas << DeclaracaoDaColuna(c, motor);
  }
  return QString("CREATE TABLE %1 (%2)").arg(QString::fromLatin1(tabela.nome), colunas.join(", "));
}

namespace {

// Creates the tables (and columns) that version `v` adds.
void CriarVersao(QSqlDatabase& db, TMotorBanco motor, int v) {
  if (v == 1 && motor == TMotorBanco::PostgreSQL) Executar(db, "CREATE EXTENSION IF NOT EXISTS citext");
  for (const TTabela& t : TabelasDoEsquema()) {
    if (t.desde == v) {
      Executar(db, CriacaoDaTabela(t, motor, v));
    } else if (t.desde < v) {
      for (const TColuna& c : t.colunas) {
        if (c.desde == v) {
          Executar(db, QString("ALTER TABLE %1 ADD COLUMN %2")
                           .arg(QString::fromLatin1(t.nome), DeclaracaoDaColuna(c, motor)));
        }
      }
    }
  }
}

}  // namespace

const std::vector<TMigracao>& MigracoesPadrao() {
  static const std::vector<TMigracao> migracoes = {
      {1,
       [](QSqlDatabase& db, TMotorBanco motor) {
         CriarVersao(db, motor, 1);
         // The issuing screens read the series from this single row.
         Executar(db, "INSERT INTO ControleSerieNfe (Serie) VALUES (1)");
       }},
      {2,
       [](QSqlDatabase& db, TMotorBanco motor) {
         CriarVersao(db, motor, 2);
         // Fractional quantities are kept whole (2.75 stays 2.75).
         if (motor == TMotorBanco::PostgreSQL)
           Executar(db, "ALTER TABLE ItensVendaNfe ALTER COLUMN Qtde TYPE NUMERIC(13,4)");
       }},
  };
  return migracoes;
}

int VersaoDoEsquema(QSqlDatabase& db) {
  if (!db.tables().contains("vizuversaoesquema", Qt::CaseInsensitive)) return 0;
  QSqlQuery q(db);
  if (!q.exec("SELECT versao FROM VIZuVersaoEsquema") || !q.next()) return 0;
  return q.value(0).toInt();
}

void MigrarEsquema(QSqlDatabase& db, TMotorBanco motor, std::span<const TMigracao> migracoes) {
  if (VersaoDoEsquema(db) == 0 && !db.tables().contains("vizuversaoesquema", Qt::CaseInsensitive)) {
    Executar(db, "CREATE TABLE VIZuVersaoEsquema (versao INTEGER NOT NULL)");
    Executar(db, "INSERT INTO VIZuVersaoEsquema (versao) VALUES (0)");
  }
  for (const TMigracao& m : migracoes) {
    if (m.versao <= VersaoDoEsquema(db)) continue;
    if (!db.transaction()) {
      throw EVIZuDados("Não foi possível iniciar a atualização do banco de dados para a versão " +
                       std::to_string(m.versao) + ": " + db.lastError().text().toStdString());
    }
    try {
      m.aplicar(db, motor);
      Executar(db, QString("UPDATE VIZuVersaoEsquema SET versao = %1").arg(m.versao));
      if (!db.commit()) throw EVIZuDados(db.lastError().text().toStdString());
    } catch (const std::exception& e) {
      db.rollback();
      throw EVIZuDados("Falha na atualização do banco de dados para a versão " + std::to_string(m.versao) + ": " +
                       e.what());
    }
  }
}

}  // namespace vizu
