// The schema's tables and columns, the DDL of each engine and the numbered
// migrations. Text columns compare without regard to case on both engines
// (NOCASE on SQLite, citext on PostgreSQL), as the statements expect.
#include "app/data/VIZuEsquema.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <algorithm>
#include <map>

#include "app/data/EVIZuDados.h"

namespace vizu {

namespace {

using T = TTipoColuna;

TColuna Id(const char* n) { return {n, T::Identidade}; }
TColuna Int(const char* n) { return {n, T::Inteiro}; }
TColuna Txt(const char* n, int w) { return {n, T::Texto, w}; }
TColuna Chr(const char* n, int w) { return {n, T::TextoFixo, w}; }
// A text column as wide as the note's or the event's field it feeds, made
// so by version `v` (the width before it was `antes`).
TColuna Alargada(const char* n, int w, int v, int antes) {
  return {.nome = n, .tipo = T::Texto, .largura = w, .alargadaEm = v, .larguraAnterior = antes};
}
// Version 9: names, streets, numbers, complements, districts, cities and
// countries take the note's 60 characters, descriptions its 120, the
// authority's reasons their 255, and a user's name 60.
constexpr int kV9 = 9;
TColuna A9(const char* n, int w, int antes) { return Alargada(n, w, kV9, antes); }
TColuna Dec(const char* n, int p, int s) { return {n, T::Decimal, p, s}; }
TColuna Dh(const char* n) { return {n, T::DataHora}; }
TColuna Flt(const char* n) { return {n, T::Real}; }

std::vector<TTabela> Montar() {
  return {
      {"Emitente",
       {Id("Codigo"), A9("Nome", 60, 50), Txt("Cnpj", 14), Txt("IE", 30), A9("Fantasia", 60, 30),
        A9("Endereco", 60, 40), A9("Numero", 60, 6), A9("Bairro", 60, 35), A9("Municipio", 60, 35),
        Int("CodMunicipio"), Txt("UF", 2), Txt("Cep", 8), Int("CPais"), A9("Pais", 60, 20),
        // area code and number as the note's phone takes them, 6 to 14 digits
        // (a mobile number has 11; ten before version 8)
        {.nome = "Fone", .tipo = T::Texto, .largura = 14, .alargadaEm = 8, .larguraAnterior = 10},
        Txt("UF_WEB", 2), Txt("Ambiente", 1),
        Txt("SerirCert", 60), Txt("VisualizaDANFE", 1), Int("NViasDANFE"), Int("NumeroNFProd"),
        Int("NumeroNFHomolg"), Txt("Obs", 30), Txt("Campo_1", 40), Int("Campo_2"), Txt("FonteInforma", 10),
        Txt("IdCSC", 6), Txt("CSC", 36), Txt("tipoCertificado", 2)}},
      {"Clientes",
       {Id("Codigo"), A9("Nome", 60, 50), A9("Endereco", 60, 30), A9("Numero", 60, 5), A9("Bairro", 60, 20),
        A9("Cidade", 60, 15), Txt("Estado", 2), Txt("Cep", 10), A9("Fone", 14, 13), Txt("cnpj", 14),
        A9("Complemento", 60, 20), Txt("IE", 30),
        Int("CodigoMun"), Txt("email", 120), Txt("ISUF", 30)}},
      {"produtos",
       {Id("Codigo"), Dh("data"), Dec("Preco", 10, 2), Txt("FeitoPor", 20), Txt("Unidade", 2),
        Dec("Desconto", 18, 0), Txt("OrigemP", 1), Txt("NCM", 8), Dec("ICMS_Pauta", 10, 2),
        Dec("PercTribAprox", 10, 2), Txt("Cod_Anp", 9), Txt("UFCombustivel", 2), Txt("CEST", 7),
        Txt("CodigoBarras", 16), A9("Descricao", 120, 60), Txt("infAdicProduto", 500), Dec("vPart", 13, 2),
        Chr("med", 1), Txt("cprodANVISA", 13), Dec("vPMC", 13, 2), Chr("rastro", 1), Txt("nLote", 20),
        Dec("qLote", 8, 3), Dh("dFab"), Dh("dVal"), Txt("UnTrib", 3), Dec("PesoL", 10, 3), Dec("pGLP", 7, 4),
        Dec("pGNn", 7, 4), Dec("pGNi", 7, 4), A9("CodInterno", 60, 16)}},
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
        A9("CodInterno", 60, 30)}},
      {"ConfigNfe",
       {Id("Codigo"), Txt("LocalArqXML", 150), Txt("LocalArqXMLTeste", 150), Txt("Web_UF", 2),
        Txt("LocalRave", 150), Txt("LocalSchema", 150), Txt("Obs", 50)}},
      {"VendaNfe",
       {Id("id"), Int("numNota"), Dh("dtEmissao"), Txt("Tipo", 3), Txt("Cliente", 60), Txt("cpfCNPJ", 14),
        Int("Status"), A9("descStatus", 1000, 50), Txt("chaveNfe", 44), Dec("Valor", 10, 2), A9("Usuario", 60, 40),
        Txt("Protocolo", 40), Txt("ambiente", 1), Txt("modelo", 2), Txt("CnpjEmitente", 14),
        Txt("DigestValue", 50), Txt("cfop", 5),
        // The workstation that wrote the row, its machine and the copy of
        // the program there: leaving the program removes only its own
        // unsent notes. (Widths are kept by the program, not the engines:
        // files made with 15 hold the longer names too.)
        {"Estacao", T::Texto, 100, 0, 2},
        // A row is a number taken: issuer, environment, model, series and
        // number are unique (with Duplicata 0); rows found repeated when the
        // key was introduced are kept and numbered 1, 2 ... in Duplicata.
        {"serie", T::Texto, 3, 0, 3}, {"Duplicata", T::Inteiro, 0, 0, 3, "0"},
        // The program session that holds a taken number not yet stored.
        {"Reserva", T::Texto, 40, 0, 3},
        // 1 once a send of the note may have reached the authority: such a
        // row is never deleted nor given another key.
        {"Enviada", T::Inteiro, 0, 0, 3, "0"}, {"EnviadaEm", T::DataHora, 0, 0, 3},
        // The receipt of the batch that carried the note: asked before the
        // protocol query, and a row holding one is never released. The last
        // time the recovery pass asked about the row (the server's clock, as
        // EnviadaEm from version 4 on), so that no workstation asks again
        // within a few minutes.
        {"Recibo", T::Texto, 20, 0, 4}, {"SaneadaEm", T::DataHora, 0, 0, 4},
        // Version 5 kept here the mark of an outcome still to be told;
        // from version 7 on the notices are rows of DesfechoParaAvisar
        // (the mark is no longer written).
        {"AvisoDesfecho", T::Inteiro, 0, 0, 5, "0"},
        // The system account the note was sent under (ContaAtual): on a
        // computer where several people each run the program under their
        // own account, its outcome is told to that account only. Empty in
        // rows of older versions.
        {"Conta", T::Texto, 40, 0, 10}}},
      // The outcome of a note settled by someone other than the copy that
      // sent it (a recovery, another copy or workstation, a control screen,
      // a voiding), kept until a person at the computer of that copy has
      // been told. Apart from the number's row, which another note may take
      // meanwhile: the note's number, customer, value and key are kept as
      // they were. One notice per sending workstation and key.
      {"DesfechoParaAvisar",
       {Id("id"), Txt("Estacao", 100), Txt("CnpjEmitente", 14), Txt("ambiente", 1), Int("numNota"),
        Txt("chaveNfe", 44), Txt("Cliente", 60), Dec("Valor", 10, 2), Int("Status"), A9("descStatus", 1000, 50),
        Int("IdVenda"), Dh("AnotadoEm"),
        // The account of the copy that sent the note (empty in notices of
        // older versions: any account of that computer), and the copy that
        // is telling the notice now: a notice is claimed before it is shown,
        // so that two copies never show it at once.
        {"Conta", T::Texto, 40, 0, 10}, {"AvisandoPor", T::Texto, 100, 0, 10}},
       7},
      {"ItensVendaNfe",
       {Id("id"), Int("NumeroNota"), Int("CodProduto"), A9("Descricao", 120, 50), Dec("Qtde", 13, 4), Dec("Preco", 10, 2),
        Dec("TotalItems", 10, 2), Txt("cfop", 5),
        // A note's items are those of its issuer and environment too: numbers
        // repeat across issuers and between the two environments. Named apart
        // from VendaNfe's columns so that statements joining both stay unambiguous.
        {"EmitenteNota", T::Texto, 14, 0, 2}, {"AmbienteNota", T::Texto, 1, 0, 2},
        // The note's row (VendaNfe.id): the items of one note, whatever
        // other notes bear its number.
        {"IdVenda", T::Inteiro, 0, 0, 3}}},
      {"ControleCCorrecao",
       {Id("Codigo"), Dh("Data"), Txt("Protocolo", 16), Txt("NumeroNfe", 10), Txt("chave", 44),
        // The letter's whole text, as the event carries it (kept to 200
        // characters before version 6).
        {.nome = "Correcao", .tipo = T::Texto, .largura = 1000, .alargadaEm = 6, .larguraAnterior = 200},
        Txt("sequencia", 2), Txt("Status", 3), A9("Motivo", 255, 200), A9("Usuario", 60, 40)}},
      {"NFECANINUT",
       {Id("Codigo"), Dh("Data"), Txt("Ambiente", 2), Txt("MotivoSist", 1), Txt("DataHoraRet", 25),
        Txt("Protocolo", 15), Txt("NInicial", 10), Txt("NFinal", 10), Txt("CNPJ", 14)}},
      {"cemissaonfe",
       {Id("Codigo"), Dh("Data"), Txt("Cliente", 60), Txt("NNota", 10), Dec("Valor", 10, 2), A9("EmitidoPor", 60, 30),
        Txt("chaveAcesso", 44), Txt("cnpj", 14), Txt("Ambiente", 1), Txt("Status", 1), Txt("cnpjEmitente", 14)}},
      {"ibpt",
       {Txt("ncm", 10), Dec("nacionalfederal", 10, 2), Dec("importadosfederal", 10, 2), Dec("estadual", 10, 2),
        Dec("municipal", 10, 2)}},
      {"Transp",
       {Id("Codigo"), Txt("Nome", 60), A9("Endereco", 60, 50), Txt("CNPJ_T", 14), Txt("IE_T", 15),
        A9("Complemento", 60, 15), A9("Cidade", 60, 20), Txt("UF_T", 2)}},
      {"CADCFOP",
       {Id("CODIGO"), Txt("CFOP", 5), Txt("OBSNOTA", 200), Txt("OBS_FIXA", 2000), Txt("Descricao", 150)}},
      {"autorizaxml", {Id("Codigo"), Txt("Nome", 50), Txt("Cnpj", 14), Txt("Cargo", 35)}},
      {"Credenciadora", {Id("codigo"), Txt("nome", 40), Txt("cnpj", 14)}},
      {"ControleSerieNfe", {Int("Serie")}},
      // senha holds the salted hash (see VIZuSenhas.h), hence wider than the
      // six characters of the reversible form it replaces.
      {"Usuarios", {Id("codigo"), A9("nome", 60, 40), Txt("senha", 200), Txt("Situacao", 1)}},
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

int LarguraDaColuna(QStringView tabela, QStringView coluna) {
  const TTabela* t = AcharTabela(tabela);
  const TColuna* c = t != nullptr ? AcharColuna(*t, coluna) : nullptr;
  if (c == nullptr || (c->tipo != T::Texto && c->tipo != T::TextoFixo)) return 0;
  return c->largura;
}

int LarguraNaVersao(const TColuna& c, int versao) {
  return c.alargadaEm != 0 && versao < c.alargadaEm ? c.larguraAnterior : c.largura;
}

QString DeclaracaoDaColuna(const TColuna& c, TMotorBanco motor, int versao) {
  const bool pg = motor == TMotorBanco::PostgreSQL;
  const int largura = LarguraNaVersao(c, versao);
  QString tipo;
  switch (c.tipo) {
    case T::Identidade:
      tipo = pg ? "INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY" : "INTEGER PRIMARY KEY AUTOINCREMENT";
      break;
    case T::Inteiro:
      tipo = "INTEGER";
      break;
    case T::Texto:
      tipo = pg ? QString("citext") : QString("VARCHAR(%1) COLLATE NOCASE").arg(largura);
      break;
    case T::TextoFixo:
      tipo = pg ? QString("citext") : QString("CHAR(%1) COLLATE NOCASE").arg(largura);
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
  QString declaracao = QString::fromLatin1(c.nome) + ' ' + tipo;
  if (c.padrao != nullptr) declaracao += QStringLiteral(" DEFAULT ") + QString::fromLatin1(c.padrao);
  return declaracao;
}

namespace {

QString CriacaoDaTabelaComNome(const TTabela& tabela, const QString& nome, TMotorBanco motor, int versao) {
  QStringList colunas;
  for (const TColuna& c : tabela.colunas) {
    if (c.desde <= versao) colunas << DeclaracaoDaColuna(c, motor, versao);
  }
  return QString("CREATE TABLE %1 (%2)").arg(nome, colunas.join(", "));
}

}  // namespace

QString CriacaoDaTabela(const TTabela& tabela, TMotorBanco motor, int versao) {
  return CriacaoDaTabelaComNome(tabela, QString::fromLatin1(tabela.nome), motor, versao);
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
                           .arg(QString::fromLatin1(t.nome), DeclaracaoDaColuna(c, motor, v)));
        }
      }
    }
  }
}

// The columns that version `v` widens. The widths are the program's
// (ValorParaGravar refuses a text longer than its column): PostgreSQL's citext has
// none of its own, so only SQLite's declarations change. SQLite cannot alter
// a column's type, so the table is made again as of `v` with its rows, its
// counter (codes never given twice) and its indexes.
void AlargarColunas(QSqlDatabase& db, TMotorBanco motor, int v) {
  if (motor != TMotorBanco::SQLite) return;
  for (const TTabela& t : TabelasDoEsquema()) {
    if (std::none_of(t.colunas.begin(), t.colunas.end(), [v](const TColuna& c) { return c.alargadaEm == v; }))
      continue;
    const QString nome = QString::fromLatin1(t.nome);
    const QString nova = nome + "_v" + QString::number(v);
    QStringList colunas;
    for (const TColuna& c : t.colunas) {
      if (c.desde < v) colunas << QString::fromLatin1(c.nome);
    }
    QStringList indices;
    QSqlQuery q(db);
    if (!q.exec(QString("SELECT sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL AND "
                        "tbl_name = '%1' COLLATE NOCASE").arg(nome)))
      throw EVIZuDados(q.lastError().text().toStdString());
    while (q.next()) indices << q.value(0).toString();
    q.finish();
    Executar(db, CriacaoDaTabelaComNome(t, nova, motor, v));
    Executar(db, QString("INSERT INTO %1 (%2) SELECT %2 FROM %3").arg(nova, colunas.join(", "), nome));
    Executar(db, QString("DELETE FROM sqlite_sequence WHERE name = '%1' COLLATE NOCASE").arg(nova));
    Executar(db, QString("UPDATE sqlite_sequence SET name = '%1' WHERE name = '%2' COLLATE NOCASE").arg(nova, nome));
    Executar(db, "DROP TABLE " + nome);
    Executar(db, QString("ALTER TABLE %1 RENAME TO %2").arg(nova, nome));
    for (const QString& indice : indices) Executar(db, indice);
  }
}

}  // namespace

namespace {

// Rows that already share issuer, environment, model, series and number
// (stored before the key existed) are kept: the one the authority settled
// best (authorised first, then any answer, then the oldest) stays the note
// of the number and the others are numbered 1, 2 ... in Duplicata, so the
// data module can name them.
void NumerarRepetidas(QSqlDatabase& db) {
  QSqlQuery q(db);
  q.setForwardOnly(true);
  if (!q.exec("SELECT id, CnpjEmitente, ambiente, modelo, serie, numNota, Status FROM VendaNfe "
              "WHERE serie IS NOT NULL AND numNota IS NOT NULL"))
    throw EVIZuDados(q.lastError().text().toStdString());
  struct TLinha {
    int id, status;
  };
  std::map<QString, std::vector<TLinha>> grupos;
  while (q.next()) {
    const QString chave = QStringList{q.value(1).toString().toUpper(), q.value(2).toString().toUpper(),
                                      q.value(3).toString().toUpper(), q.value(4).toString().toUpper(),
                                      q.value(5).toString()}
                              .join('|');
    grupos[chave].push_back({q.value(0).toInt(), q.value(6).toInt()});
  }
  q.finish();
  auto peso = [](int status) { return status == 100 || status == 150 ? 0 : status > 1 ? 1 : 2; };
  for (auto& [chave, linhas] : grupos) {
    if (linhas.size() < 2) continue;
    std::stable_sort(linhas.begin(), linhas.end(), [&](const TLinha& a, const TLinha& b) {
      return peso(a.status) != peso(b.status) ? peso(a.status) < peso(b.status) : a.id < b.id;
    });
    for (size_t i = 1; i < linhas.size(); ++i)
      Executar(db, QString("UPDATE VendaNfe SET Duplicata = %1 WHERE id = %2").arg(i).arg(linhas[i].id));
  }
}

// The numbering of version 3: the series taken from the key, sends of older
// rows presumed (a row with a key may have reached the authority), repeated
// numbers kept and named, the unique key, and the items tied to their note.
void MigrarNumeracao(QSqlDatabase& db) {
  Executar(db, "UPDATE VendaNfe SET serie = substr(chaveNfe, 23, 3) WHERE serie IS NULL AND length(chaveNfe) = 44");
  Executar(db, "UPDATE VendaNfe SET Enviada = 1, EnviadaEm = dtEmissao WHERE Status <> 0 AND chaveNfe IS NOT NULL "
               "AND chaveNfe <> ''");
  NumerarRepetidas(db);
  Executar(db, "CREATE UNIQUE INDEX VendaNfe_Numero ON VendaNfe (CnpjEmitente, ambiente, modelo, serie, numNota, "
               "Duplicata)");
  // Items stored before version 2 carry the number alone; they belong to the
  // one note of that number (of their issuer and environment when known).
  const QString mesmaNota =
      "FROM VendaNfe v WHERE v.numNota = ItensVendaNfe.NumeroNota AND v.Duplicata = 0 AND "
      "(ItensVendaNfe.EmitenteNota IS NULL OR ItensVendaNfe.EmitenteNota = '' OR "
      "v.CnpjEmitente = ItensVendaNfe.EmitenteNota) AND (ItensVendaNfe.AmbienteNota IS NULL OR "
      "ItensVendaNfe.AmbienteNota = '' OR v.ambiente = ItensVendaNfe.AmbienteNota)";
  Executar(db, "UPDATE ItensVendaNfe SET IdVenda = (SELECT min(v.id) " + mesmaNota +
                   ") WHERE IdVenda IS NULL AND (SELECT count(*) " + mesmaNota + ") = 1");
  Executar(db, "UPDATE ItensVendaNfe SET EmitenteNota = (SELECT v.CnpjEmitente FROM VendaNfe v WHERE v.id = "
               "ItensVendaNfe.IdVenda), AmbienteNota = (SELECT v.ambiente FROM VendaNfe v WHERE v.id = "
               "ItensVendaNfe.IdVenda) WHERE IdVenda IS NOT NULL AND (EmitenteNota IS NULL OR EmitenteNota = '' OR "
               "AmbienteNota IS NULL OR AmbienteNota = '')");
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
      {3,
       [](QSqlDatabase& db, TMotorBanco motor) {
         CriarVersao(db, motor, 3);
         MigrarNumeracao(db);
       }},
      {4, [](QSqlDatabase& db, TMotorBanco motor) { CriarVersao(db, motor, 4); }},
      {5, [](QSqlDatabase& db, TMotorBanco motor) { CriarVersao(db, motor, 5); }},
      {6, [](QSqlDatabase& db, TMotorBanco motor) { AlargarColunas(db, motor, 6); }},
      {7,
       [](QSqlDatabase& db, TMotorBanco motor) {
         CriarVersao(db, motor, 7);
         // The marks of version 5 become notices: settled rows (not sent
         // with the answer unknown, nor said not held) of a workstation.
         Executar(db, "INSERT INTO DesfechoParaAvisar (Estacao, CnpjEmitente, ambiente, numNota, chaveNfe, Cliente, "
                      "Valor, Status, descStatus, IdVenda) SELECT Estacao, CnpjEmitente, ambiente, numNota, chaveNfe, "
                      "Cliente, Valor, Status, descStatus, id FROM VendaNfe WHERE AvisoDesfecho = 1 AND Status <> 0 "
                      "AND NOT (Enviada = 1 AND Status IN (1, 11, 103, 104, 105, 217)) AND Estacao IS NOT NULL AND "
                      "Estacao <> '' AND length(chaveNfe) = 44");
         Executar(db, "UPDATE VendaNfe SET AvisoDesfecho = 0 WHERE AvisoDesfecho = 1");
         Executar(db, "CREATE INDEX DesfechoParaAvisar_Nota ON DesfechoParaAvisar (Estacao, chaveNfe)");
       }},
      {8, [](QSqlDatabase& db, TMotorBanco motor) { AlargarColunas(db, motor, 8); }},
      {kV9, [](QSqlDatabase& db, TMotorBanco motor) { AlargarColunas(db, motor, kV9); }},
      {10, [](QSqlDatabase& db, TMotorBanco motor) { CriarVersao(db, motor, 10); }},
  };
  return migracoes;
}

int VersaoDoEsquema(QSqlDatabase& db) {
  if (!db.tables().contains("vizuversaoesquema", Qt::CaseInsensitive)) return 0;
  QSqlQuery q(db);
  if (!q.exec("SELECT versao FROM VIZuVersaoEsquema") || !q.next()) return 0;
  return q.value(0).toInt();
}

namespace {

// One migration step at a time across programs. SQLite: an exclusive
// transaction (other programs wait on the busy timeout); PostgreSQL: an
// ordinary transaction, the whole run being under an advisory lock.
void Iniciar(QSqlDatabase& db, TMotorBanco motor) {
  if (motor == TMotorBanco::SQLite) {
    Executar(db, "BEGIN EXCLUSIVE");
  } else if (!db.transaction()) {
    throw EVIZuDados(db.lastError().text().toStdString());
  }
}
void Confirmar(QSqlDatabase& db, TMotorBanco motor) {
  if (motor == TMotorBanco::SQLite) {
    Executar(db, "COMMIT");
  } else if (!db.commit()) {
    throw EVIZuDados(db.lastError().text().toStdString());
  }
}
void Desfazer(QSqlDatabase& db, TMotorBanco motor) {
  if (motor == TMotorBanco::SQLite) {
    QSqlQuery(db).exec("ROLLBACK");
  } else {
    db.rollback();
  }
}

// Advisory-lock key of the schema's migrations ("VIZu" in ASCII).
constexpr const char* kTravaMigracao = "1447647861";

}  // namespace

void MigrarEsquema(QSqlDatabase& db, TMotorBanco motor, std::span<const TMigracao> migracoes) {
  int esperaAnterior = -1;
  if (motor == TMotorBanco::PostgreSQL) {
    Executar(db, QString("SELECT pg_advisory_lock(%1)").arg(kTravaMigracao));
  } else {
    // A first start beside another one waits for its whole migration.
    QSqlQuery q(db);
    if (q.exec("PRAGMA busy_timeout") && q.next()) esperaAnterior = q.value(0).toInt();
    q.finish();
    Executar(db, "PRAGMA busy_timeout = 120000");
  }
  struct TLiberar {
    QSqlDatabase& db;
    TMotorBanco motor;
    int espera;
    ~TLiberar() {
      QSqlQuery q(db);
      if (motor == TMotorBanco::PostgreSQL) q.exec(QString("SELECT pg_advisory_unlock(%1)").arg(kTravaMigracao));
      else if (espera >= 0) q.exec(QString("PRAGMA busy_timeout = %1").arg(espera));
    }
  } liberar{db, motor, esperaAnterior};

  if (!db.tables().contains("vizuversaoesquema", Qt::CaseInsensitive)) {
    Iniciar(db, motor);
    try {
      Executar(db, "CREATE TABLE IF NOT EXISTS VIZuVersaoEsquema (versao INTEGER NOT NULL)");
      QSqlQuery q(db);
      if (!q.exec("SELECT count(*) FROM VIZuVersaoEsquema") || !q.next())
        throw EVIZuDados(q.lastError().text().toStdString());
      const bool vazia = q.value(0).toInt() == 0;
      q.finish();
      if (vazia) Executar(db, "INSERT INTO VIZuVersaoEsquema (versao) VALUES (0)");
      Confirmar(db, motor);
    } catch (const std::exception& e) {
      Desfazer(db, motor);
      throw EVIZuDados(std::string("Não foi possível iniciar a atualização do banco de dados: ") + e.what());
    }
  }
  for (const TMigracao& m : migracoes) {
    if (m.versao <= VersaoDoEsquema(db)) continue;
    try {
      Iniciar(db, motor);
    } catch (const std::exception& e) {
      throw EVIZuDados("Não foi possível iniciar a atualização do banco de dados para a versão " +
                       std::to_string(m.versao) + ": " + e.what());
    }
    try {
      // Another program may have applied it while this one waited.
      if (m.versao > VersaoDoEsquema(db)) {
        m.aplicar(db, motor);
        Executar(db, QString("UPDATE VIZuVersaoEsquema SET versao = %1").arg(m.versao));
      }
      Confirmar(db, motor);
    } catch (const std::exception& e) {
      Desfazer(db, motor);
      throw EVIZuDados("Falha na atualização do banco de dados para a versão " + std::to_string(m.versao) + ": " +
                       e.what());
    }
  }
}

}  // namespace vizu
