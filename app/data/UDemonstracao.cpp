// The demonstration's data, created only where missing.
#include "app/data/UDemonstracao.h"

#include <QVariant>
#include <QVariantList>

#include <filesystem>
#include <iterator>
#include <system_error>

#include "app/data/UPrimeiroUso.h"
#include "foundation/base/VIZuRecursos.h"

namespace vizu {

namespace {

namespace fs = std::filesystem;

// The issuer's registration, as a registry lookup would give it. The IE is a
// valid São Paulo number made up for the demonstration.
struct TCampoEmitente {
  // The column name is pasted into the statement text, while the value always goes as a parameter.
  const char* coluna;
  const char* valor;
};
// Each field is written only while the issuer's column is null or empty, so a value the user typed
// is never replaced.
constexpr TCampoEmitente kCamposEmitente[] = {
    {"IE", "111222330343"}, {"Endereco", "RUA DA DEMONSTRACAO"}, {"Numero", "100"},
    {"Bairro", "CENTRO"},   {"Cep", "01001000"},                 {"Fone", "1133334444"},
};

// Each product becomes one row in produtos and one tax row in Tb_TribProduto linked to it by its
// code.
struct TProdutoDemonstracao {
  const char* descricao;
  const char* ncm;
  double preco;
};
// NCMs the shipped IBPT table covers.
constexpr TProdutoDemonstracao kProdutos[] = {
    {"CANETA ESFEROGRAFICA AZUL", "96081000", 2.50},
    {"CADERNO UNIVERSITARIO 96 FOLHAS", "48202000", 18.90},
    {"AGUA MINERAL SEM GAS 500ML", "22011000", 3.00},
};

// codigoMun is stored in Clientes.CodigoMun; an empty ie or email is stored as an empty text.
struct TClienteDemonstracao {
  const char *nome, *cnpj, *ie, *endereco, *numero, *bairro, *cidade, *cep, *fone, *email;
  int codigoMun;
};
// Valid check digits; a company with a valid São Paulo IE (a taxpayer) and a
// person (a non-taxpayer, sold to as final consumer).
constexpr TClienteDemonstracao kClientes[] = {
    {"COMERCIO EXEMPLO DEMONSTRACAO LTDA", "11444777000161", "110042490114", "AVENIDA PAULISTA", "1000",
     "BELA VISTA", "SAO PAULO", "01310100", "1132345678", "compras@exemplo.invalid", 3550308},
    {"MARIA DEMONSTRACAO DA SILVA", "52998224725", "", "RUA BARAO DE JAGUARA", "500", "CENTRO", "CAMPINAS",
     "13015000", "1932345678", "", 3509502},
};

// Inserted into CADCFOP when missing and used as the Cfop of every demonstration product's tax
// row.
constexpr const char* kCfopVenda = "5.102";

// Binds the values by position (the first to P0, the next to P1) and reports whether the statement
// gave no row. It uses a query of its own, so the shared queries of TDados keep their statements
// and rows.
bool Vazia(TDados& dados, const QString& sql, const QVariantList& parametros = {}) {
  TConsulta q(dados, sql);
  for (int i = 0; i < parametros.size(); ++i) q.SetParametro(i, parametros[i]);
  q.Abrir();
  return q.Vazia();
}

// Binds the values by position like Vazia and runs the statement for its effect; the count of
// changed rows is dropped.
void Executar(TDados& dados, const QString& sql, const QVariantList& parametros) {
  TConsulta q(dados, sql);
  for (int i = 0; i < parametros.size(); ++i) q.SetParametro(i, parametros[i]);
  q.Executar();
}

// Each block checks before it writes, so a second run over the same database adds nothing and
// returns an empty list. It runs inside the transaction CriarDemonstracao opened, so CriarUsuario
// and CriarEmitente join it instead of committing on their own.
QStringList CriarRegistros(TDados& dados, const QString& serieCertificado) {
  QStringList criados;
  if (Vazia(dados, "select codigo from Usuarios with (noLock) where nome=:P0", {kUsuarioDemonstracao})) {
    CriarUsuario(dados, kUsuarioDemonstracao, kSenhaDemonstracao);
    criados << QString("usuário %1 criado (senha %2)").arg(kUsuarioDemonstracao, kSenhaDemonstracao);
  }

  const QString cnpj = kCnpjEmitenteDemonstracao;
  // The demonstration issuer is recognised by its CNPJ alone, whatever its name has become.
  if (Vazia(dados, "select Codigo from Emitente with (noLock) where Cnpj=:P0", {cnpj})) {
    TNovoEmitente e;
    e.cnpj = cnpj;
    e.nome = "EMPRESA DEMONSTRACAO LTDA";
    e.uf = "SP";
    e.fantasia = "DEMONSTRACAO";
    e.codMunicipio = 3550308;
    e.serieCertificado = serieCertificado;
    CriarEmitente(dados, e);
    criados << "emitente " + e.nome + " criado (CNPJ " + cnpj + ", homologação)";
  }
  // An issuer created before these fields were part of the demonstration
  // gets them; a value the user typed stays.
  QStringList preenchidos;
  for (const TCampoEmitente& c : kCamposEmitente) {
    const QString coluna = QString::fromLatin1(c.coluna);
    // The same condition goes into the check and the update, so the update still touches only an
    // empty column. For example, Numero gets "100" only where it is null or ''.
    const QString vazio = QString("(%1 is null or %1='')").arg(coluna);
    // No row here means the column is already filled, so it is skipped and left out of the list of
    // filled fields.
    if (Vazia(dados, "select Codigo from Emitente with (noLock) where Cnpj=:P0 and " + vazio, {cnpj})) continue;
    Executar(dados, QString("update Emitente set %1=:P0 where Cnpj=:P1 and ").arg(coluna) + vazio,
             {QString::fromLatin1(c.valor), cnpj});
    preenchidos << coluna;
  }
  // A blank serial is not written; a given one is trimmed and upper-cased, the same as
  // CriarEmitente stores it.
  if (!serieCertificado.trimmed().isEmpty() &&
      !Vazia(dados, "select Codigo from Emitente with (noLock) where Cnpj=:P0 and (SerirCert is null or SerirCert='')",
             {cnpj})) {
    Executar(dados, "update Emitente set SerirCert=:P0 where Cnpj=:P1 and (SerirCert is null or SerirCert='')",
             {serieCertificado.trimmed().toUpper(), cnpj});
    preenchidos << "SerirCert";
  }
  if (!preenchidos.isEmpty()) criados << "dados do emitente preenchidos: " + preenchidos.join(", ");

  if (Vazia(dados, "select CODIGO from CADCFOP with (noLock) where CFOP=:P0", {kCfopVenda})) {
    Executar(dados, "insert into CADCFOP (CFOP, Descricao, OBS_FIXA, OBSNOTA) values (:P0, :P1, '', '')",
             {kCfopVenda, "VENDA DE MERCADORIA ADQUIRIDA OU RECEBIDA DE TERCEIROS"});
    criados << QString("CFOP %1 cadastrado").arg(kCfopVenda);
  }

  // Products are created only when the table has none at all: a single product of any kind skips
  // all three.
  if (Vazia(dados, "select Codigo from produtos with (noLock)")) {
    for (const TProdutoDemonstracao& p : kProdutos) {
      Executar(dados,
               "insert into produtos (Descricao, Unidade, UnTrib, NCM, OrigemP, Preco) "
               "values (:P0, 'UN', 'UN', :P1, '0', :P2)",
               {p.descricao, p.ncm, p.preco});
      // The new product's code is read back as the largest code carrying that description, to link
      // its tax row.
      TConsulta codigo(dados, "select max(Codigo) as c from produtos where Descricao=:P0");
      codigo.SetParametro(0, p.descricao);
      codigo.Abrir();
      // A sale inside the state by a normal-regime issuer: ICMS 18% on the
      // whole value, PIS and COFINS at the basic rates, IPI outside its scope.
      Executar(dados,
               "insert into Tb_TribProduto (Id_produto, Cfop, Cst_Icms, Aliq_Icms, Aliq_IcmsFE, vBCIcms, "
               "ModBCIcms, Cst_Pis, Aliq_Pis, Cst_Cofins, Aliq_Cofins, Cst_IPI, Aliq_IPI, cEnqIPI, pFCP) "
               "values (:P0, :P1, 'CST00', 18, 12, 100, '3', 'pis01', 1.65, 'cof01', 7.6, 'ipi53', 0, '999', 0)",
               {codigo.Inteiro("c"), kCfopVenda});
    }
    // std::size(kProdutos) gives the count, 3 here, so the line follows the table.
    criados << QString("%1 produtos cadastrados, com a tributação do CFOP %2").arg(std::size(kProdutos)).arg(kCfopVenda);
  }

  if (Vazia(dados, "select Codigo from Clientes with (noLock)")) {
    for (const TClienteDemonstracao& c : kClientes) {
      Executar(dados,
               "insert into Clientes (Nome, cnpj, IE, Endereco, Numero, Bairro, Cidade, Estado, Cep, Fone, email, "
               "CodigoMun) values (:P0, :P1, :P2, :P3, :P4, :P5, :P6, 'SP', :P7, :P8, :P9, :P10)",
               {c.nome, c.cnpj, c.ie, c.endereco, c.numero, c.bairro, c.cidade, c.cep, c.fone, c.email,
                c.codigoMun});
    }
    criados << QString("%1 clientes cadastrados").arg(std::size(kClientes));
  }
  return criados;
}

}  // namespace

// The shipped copy under the data files folder, copied from here to DestinoIBPTDemonstracao.
std::string ArquivoIBPTDemonstracao() { return PastaRecursos() + "/demonstracao/TabelaIBPTaxSP.csv"; }

// A '/' is added only when the root is non-empty and lacks one; an empty root gives the relative
// "ibpt/TabelaIBPTaxSP.csv".
std::string DestinoIBPTDemonstracao(const std::string& raiz) {
  std::string r = raiz;
  if (!r.empty() && r.back() != '/') r += '/';
  return r + "ibpt/TabelaIBPTaxSP.csv";
}

QStringList CriarDemonstracao(TDados& dados, const QString& serieCertificado) {
  // The table first: it is a file of its own, and a database failure then
  // leaves nothing half-written in the database.
  QStringList criados;
  const std::string destino = DestinoIBPTDemonstracao(dados.Raiz());
  std::error_code ec;
  if (!fs::exists(destino, ec)) {
    const std::string origem = ArquivoIBPTDemonstracao();
    if (!fs::is_regular_file(origem, ec))
      throw EVIZuDados("Tabela IBPT de demonstração não encontrada: " + origem);
    fs::create_directories(fs::path(destino).parent_path(), ec);
    // The copy goes to a .tmp name first and is renamed into place, so the destination is either
    // whole or absent. Any failure removes the .tmp file and throws before the database is
    // touched.
    const std::string tmp = destino + ".tmp";
    fs::copy_file(origem, tmp, fs::copy_options::overwrite_existing, ec);
    if (!ec) fs::rename(tmp, destino, ec);
    if (ec) {
      fs::remove(tmp, ec);
      throw EVIZuDados("Não foi possível gravar " + destino);
    }
    criados << QString::fromStdString("tabela IBPT de demonstração instalada em " + destino);
  }
  // Every database write of the demonstration shares this one transaction.
  dados.IniciarTransacao();
  try {
    // The database lines come first and the table line last.
    criados = CriarRegistros(dados, serieCertificado) + criados;
    dados.Confirmar();
  } catch (...) {
    dados.Desfazer();
    throw;
  }
  // Reopened so the screens' shared queries show the user and issuer just created.
  dados.QUsuarios.Abrir();
  dados.QEmitente.Abrir();
  return criados;
}

}  // namespace vizu
