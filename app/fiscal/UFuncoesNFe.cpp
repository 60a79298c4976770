// The NF-e helpers: code tables written out as the product tax screens store
// them (an unknown code is an error, never a guessed value), the membership
// lists, the XML month folder and the note status update.
#include "app/fiscal/UFuncoesNFe.h"

#include <QDir>
#include <QFileInfo>
#include <QStringView>

#include <algorithm>
#include <initializer_list>
#include <string_view>

#include "app/data/EVIZuDados.h"
#include "app/data/UDados.h"
#include "app/shell/UFuncoes.h"
#include "foundation/base/VIZuDFeException.h"
#include "foundation/base/VIZuRecursos.h"
#include "webservices/report/VIZuDFeDANFeReport.h"
#include "webservices/component/VIZuNFe.h"

namespace vizu {

namespace {

// Pairs the text a product tax screen stores with the enum value it stands for. Each table below
// is a static array of these pairs.
template <class E>
struct TCodigo {
  const char* texto;
  E valor;
};

// Compares `parte` exactly and case-sensitively against each table text in order, returning the
// first match. The error carries the whole `original` text, not just the compared part.
template <class E, std::size_t N>
E Converter(const TCodigo<E> (&tabela)[N], QStringView parte, const QString& original, const char* nome) {
  for (const auto& c : tabela) {
    if (parte == QLatin1StringView(c.texto)) return c.valor;
  }
  throw EVIZuCodigoFiscal("Código de " + std::string(nome) + " desconhecido: \"" + original.toStdString() + "\"");
}

// Characters `primeiro`..`primeiro + quantos - 1` (1-based), when the text has them.
QStringView Caracteres(const QString& texto, int primeiro, int quantos) {
  // Text too short for the range gives an empty view. That view matches no table entry, so the
  // caller's conversion throws. For example, "xy1" asked for characters 4 to 5 yields empty.
  if (texto.size() < primeiro - 1 + quantos) return {};
  return QStringView(texto).mid(primeiro - 1, quantos);
}

// Exact whole-string match with no trimming or normalising. "5.102" matches a CFOP list entry,
// while "5102" or " 5.102" do not.
bool Contem(std::initializer_list<std::string_view> lista, const QString& texto) {
  const std::string t = texto.toStdString();
  return std::find(lista.begin(), lista.end(), t) != lista.end();
}

}  // namespace

// Resolves a path whose stored case may differ from the disk's. Each component is kept when it
// exists as given; otherwise the first directory entry equal to it ignoring case is used. For
// example, "Xml/ABC.XML" finds "xml/abc.xml". A component with no match is kept as given, so
// everything after it stays unresolved.
QString AcharSemCaixa(const QString& caminho) {
  if (QFileInfo::exists(caminho)) return caminho;
  const QStringList partes = caminho.split('/', Qt::SkipEmptyParts);
  QString atual = caminho.startsWith('/') ? QStringLiteral("/") : QString();
  for (const QString& parte : partes) {
    QString achado = parte;
    // A relative path is listed from the working directory until its first component is appended.
    const QDir pasta(atual.isEmpty() ? QStringLiteral(".") : atual);
    if (!pasta.exists(parte)) {
      for (const QString& nome : pasta.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (nome.compare(parte, Qt::CaseInsensitive) == 0) {
          achado = nome;
          break;
        }
      }
    }
    // Avoids a doubled slash after the leading "/" of an absolute path.
    atual = atual.isEmpty() || atual.endsWith('/') ? atual + achado : atual + '/' + achado;
  }
  return atual;
}

TfscCstCofins ConverteCSTCofins(const QString& codigo) {
  static const TCodigo<TfscCstCofins> t[] = {
      {"cof01", cof01}, {"cof02", cof02}, {"cof03", cof03}, {"cof04", cof04}, {"cof05", cof05}, {"cof06", cof06},
      {"cof07", cof07}, {"cof08", cof08}, {"cof09", cof09}, {"cof49", cof49}, {"cof50", cof50}, {"cof51", cof51},
      {"cof52", cof52}, {"cof53", cof53}, {"cof54", cof54}, {"cof55", cof55}, {"cof56", cof56}, {"cof60", cof60},
      {"cof61", cof61}, {"cof62", cof62}, {"cof63", cof63}, {"cof64", cof64}, {"cof65", cof65}, {"cof66", cof66},
      {"cof67", cof67}, {"cof70", cof70}, {"cof71", cof71}, {"cof72", cof72}, {"cof73", cof73}, {"cof74", cof74},
      {"cof75", cof75}, {"cof98", cof98}, {"cof99", cof99}};
  // The whole stored code, prefix included, is compared, so "cof01" converts and "01" throws.
  return Converter(t, codigo, codigo, "CST COFINS");
}

TfscCstPis ConverteCSTPis(const QString& codigo) {
  static const TCodigo<TfscCstPis> t[] = {
      {"pis01", pis01}, {"pis02", pis02}, {"pis03", pis03}, {"pis04", pis04}, {"pis05", pis05}, {"pis06", pis06},
      {"pis07", pis07}, {"pis08", pis08}, {"pis09", pis09}, {"pis49", pis49}, {"pis50", pis50}, {"pis51", pis51},
      {"pis52", pis52}, {"pis53", pis53}, {"pis54", pis54}, {"pis55", pis55}, {"pis56", pis56}, {"pis60", pis60},
      {"pis61", pis61}, {"pis62", pis62}, {"pis63", pis63}, {"pis64", pis64}, {"pis65", pis65}, {"pis66", pis66},
      {"pis67", pis67}, {"pis70", pis70}, {"pis71", pis71}, {"pis72", pis72}, {"pis73", pis73}, {"pis74", pis74},
      {"pis75", pis75}, {"pis98", pis98}, {"pis99", pis99}};
  return Converter(t, codigo, codigo, "CST PIS");
}

TfscCstIpi ConverteCSTIPI(const QString& codigo) {
  static const TCodigo<TfscCstIpi> t[] = {{"00", ipi00}, {"01", ipi01}, {"02", ipi02}, {"03", ipi03}, {"04", ipi04},
                                          {"05", ipi05}, {"49", ipi49}, {"50", ipi50}, {"51", ipi51}, {"52", ipi52},
                                          {"53", ipi53}, {"54", ipi54}, {"55", ipi55}, {"99", ipi99}};
  // Only characters 4 and 5 are compared, so the first three characters are ignored. For example,
  // a stored "ipi50" compares "50".
  return Converter(t, Caracteres(codigo, 4, 2), codigo, "CST IPI");
}

TfscCSTIcms ConverteCSTIcms(const QString& codigo) {
  static const TCodigo<TfscCSTIcms> t[] = {{"00", cst00}, {"10", cst10}, {"20", cst20}, {"30", cst30},
                                           {"40", cst40}, {"41", cst41}, {"50", cst50}, {"51", cst51},
                                           {"60", cst60}, {"61", cst61}, {"70", cst70}, {"90", cst90}};
  // Same slice as the IPI conversion. A stored "cst10" compares "10", and anything outside the
  // twelve listed codes throws.
  return Converter(t, Caracteres(codigo, 4, 2), codigo, "CST ICMS");
}

TfscCSOSNIcms ConverteCSOSN(const QString& codigo) {
  static const TCodigo<TfscCSOSNIcms> t[] = {{"101", csosn101}, {"102", csosn102}, {"103", csosn103},
                                             {"201", csosn201}, {"202", csosn202}, {"203", csosn203},
                                             {"300", csosn300}, {"400", csosn400}, {"500", csosn500},
                                             {"900", csosn900}};
  // Compares characters 4 to 6, so a six-character code such as "xyz102" compares "102". Text
  // shorter than six characters always throws.
  return Converter(t, Caracteres(codigo, 4, 3), codigo, "CSOSN");
}

// CFOPs are matched in their dotted form, as listed.
bool EhCFOPDevolucao(const QString& cfop) {
  return Contem(
      {"1.201", "1.202", "1.203", "1.204", "1.205", "1.206", "1.207", "1.208", "1.209", "1.410", "1.411", "1.412",
       "1.413", "1.414", "1.415", "1.451", "1.452", "1.503", "1.504", "1.505", "1.506", "1.553", "1.554", "1.660",
       "1.661", "1.662", "1.664", "1.903", "1.904", "1.906", "1.907", "1.909", "1.913", "1.914", "1.916", "1.918",
       "1.919", "1.921", "1.925", "2.201", "2.202", "2.203", "2.204", "2.207", "2.208", "2.209", "2.410", "2.411",
       "2.414", "2.415", "2.503", "2.504", "2.505", "2.506", "2.553", "2.554", "2.660", "2.661", "2.662", "2.664",
       "2.902", "2.903", "2.904", "2.906", "2.907", "2.909", "2.913", "2.914", "2.916", "2.918", "2.919", "2.921",
       "2.925", "3.201", "3.202", "3.205", "3.207", "3.211", "3.503", "3.553", "5.201", "5.202", "5.205", "5.207",
       "5.208", "5.209", "5.210", "5.410", "5.411", "5.412", "5.413", "5.503", "5.553", "5.555", "5.556", "5.660",
       "5.661", "5.662", "5.664", "5.665", "5.902", "5.903", "5.906", "5.907", "5.909", "5.913", "5.916", "5.918",
       "5.919", "5.921", "5.925", "6.201", "6.202", "6.205", "6.207", "6.208", "6.209", "6.210", "6.410", "6.411",
       "6.412", "6.413", "6.503", "6.553", "6.555", "6.556", "6.660", "6.661", "6.662", "6.664", "6.665", "6.903",
       "6.906", "6.907", "6.909", "6.913", "6.916", "6.919", "6.921", "6.925", "7.202", "7.205", "7.207", "7.210",
       "7.211", "7.553", "7.556", "7.930"},
      cfop);
}

bool EhCFOPVendaCombustivel(const QString& cfop) {
  return Contem({"5.651", "5.652", "5.653", "5.654", "5.655", "5.656", "6.651", "6.652", "6.653", "6.654", "6.655",
                 "6.656"},
                cfop);
}

bool EhCFOPCombustivel(const QString& cfop) {
  return Contem(
      {"1.651", "1.652", "1.653", "1.658", "1.659", "1.660", "1.661", "1.662", "1.663", "1.664", "2.263", "2.651",
       "2.652", "2.653", "2.658", "2.659", "2.660", "2.661", "2.662", "2.664", "5.651", "5.652", "5.653", "5.654",
       "5.655", "5.656", "5.657", "5.658", "5.659", "5.660", "5.661", "5.662", "5.663", "5.664", "5.665", "5.666",
       "5.667", "6.651", "6.652", "6.653", "6.654", "6.655", "6.656", "6.657", "6.658", "6.659", "6.660", "6.661",
       "6.662", "6.663", "6.664", "6.665", "6.666", "6.667", "7.651", "7.654", "7.667"},
      cfop);
}

bool EhCFOPVenda(const QString& cfop) {
  return Contem(
      {"5.100", "5.101", "5.102", "5.103", "5.104", "5.105", "5.106", "5.109", "5.110", "5.111", "5.112", "5.113",
       "5.114", "5.115", "5.116", "5.117", "5.118", "5.119", "5.120", "5.122", "5.123", "5.124", "5.125", "5.401",
       "5.402", "5.403", "5.404", "5.405", "5.551", "5.552", "5.553", "5.554", "5.555", "5.556", "5.651", "5.652",
       "5.653", "5.654", "5.655", "5.656", "5.667", "6.100", "6.101", "6.102", "6.103", "6.104", "6.105", "6.106",
       "6.109", "6.110", "6.111", "6.112", "6.113", "6.114", "6.115", "6.116", "6.117", "6.118", "6.119", "6.120",
       "6.122", "6.123", "6.124", "6.125", "6.401", "6.402", "6.403", "6.404", "6.405", "6.551", "6.552", "6.553",
       "6.554", "6.555", "6.556", "6.651", "6.652", "6.653", "6.654", "6.655", "6.656", "6.667", "7.100", "7.102",
       "7.105", "7.106", "7.127", "7.551", "7.651", "7.654", "7.667"},
      cfop);
}

// Status codes are compared as text, so a code with padding or spaces is not found.
bool EhStatusRejeicao(const QString& status) {
  return Contem(
      {"201", "202", "203", "207", "208", "209", "210", "211", "212", "213", "214", "215", "216", "218", "220", "221",
       "222", "223", "224", "225", "226", "228", "229", "230", "231", "232", "233", "234", "235", "236", "237", "240",
       "241", "244", "245", "246", "247", "248", "249", "250", "251", "252", "253", "254", "255", "256", "257", "258",
       "259", "260", "261", "262", "263", "264", "265", "266", "267", "268", "269", "270", "271", "272", "273", "274",
       "275", "276", "277", "278", "279", "280", "281", "282", "283", "284", "285", "286", "287", "288", "289", "290",
       "291", "292", "293", "294", "295", "296", "297", "298", "299", "401", "402", "403", "404", "405", "406", "407",
       "409", "410", "411", "420", "450", "451", "452", "453", "454", "461", "478", "489", "490", "491", "492", "493",
       "494", "502", "503", "504", "505", "506", "507", "508", "509", "510", "511", "512", "513", "514", "515", "516",
       "517", "518", "519", "520", "521", "522", "523", "524", "525", "526", "527", "528", "529", "530", "531", "532",
       "533", "534", "535", "536", "537", "538", "539", "540", "541", "542", "543", "544", "545", "546", "547", "548",
       "549", "550", "551", "552", "553", "554", "555", "556", "557", "558", "559", "560", "561", "562", "563", "564",
       "565", "567", "568", "569", "570", "571", "573", "574", "575", "576", "577", "578", "579", "580", "587", "588",
       "590", "591", "592", "594", "595", "596", "597", "598", "599", "601", "602", "603", "604", "605", "606", "607",
       "608", "609", "610", "611", "612", "613", "614", "615", "616", "617", "618", "619", "620", "621", "622", "623",
       "624", "625", "626", "627", "628", "629", "630", "635", "681", "737", "793", "795", "854", "855", "856", "857",
       "858", "859", "860", "861", "862", "863", "864", "865", "866", "867", "868", "869", "870", "871", "872", "873",
       "874", "875", "876", "877", "878", "879", "880", "881", "894", "895", "896", "897", "898", "899"},
      status);
}

bool EhStatusProcessado(const QString& status) {
  return Contem({"100", "101", "102", "103", "104", "105", "110", "128", "204", "205", "206", "218", "301", "302"},
                status);
}

// The root is LocalArqXML when ambiente is exactly "1", otherwise LocalArqXMLTeste. The CNPJ is
// read from whatever row QEmitente currently holds, so that query must already be open on the
// issuer.
QString RetornaPastaXml(TDados& dados, const QString& ambiente, const QDate& data) {
  dados.ConsultaConfgNota();
  QString raiz = dados.QConfAmbiente.Texto(ambiente == QLatin1String("1") ? "LocalArqXML" : "LocalArqXMLTeste")
                     .trimmed();
  while (raiz.endsWith('/') || raiz.endsWith('\\')) raiz.chop(1);
  return raiz + '/' + dados.QEmitente.Texto("Cnpj").trimmed() + QStringLiteral("/NFe/") +
         data.toString(QStringLiteral("yyyyMM")) + '/';
}

QDate MesDaChaveNota(const QString& chave) {
  // Year and month are characters 3 to 4 and 5 to 6 of the key, read as two-digit numbers, with
  // the year taken as 2000 plus its digits. Non-numeric parts, a month outside 1 to 12, or any
  // length but 44 give a null date.
  if (chave.size() != 44) return {};
  bool ok1 = false, ok2 = false;
  const int ano = chave.mid(2, 2).toInt(&ok1), mes = chave.mid(4, 2).toInt(&ok2);
  if (!ok1 || !ok2 || mes < 1 || mes > 12) return {};
  return QDate(2000 + ano, mes, 1);
}

QDate MesDoXmlNota(TDados& dados, const QString& ambiente, const QString& arquivo,
                   const std::vector<QDate>& preferidos) {
  // Months the caller already suspects are tried first. Invalid dates are skipped, and a hit is
  // returned as the first day of its month.
  for (const QDate& d : preferidos) {
    if (d.isValid() && QFileInfo(AcharSemCaixa(RetornaPastaXml(dados, ambiente, d) + arquivo)).isFile()) {
      return QDate(d.year(), d.month(), 1);
    }
  }
  // The issuer's folder holds one folder per month; the newest first.
  const QString pastaMes = RetornaPastaXml(dados, ambiente, QDate(2000, 1, 1));
  const QString pastaNFe = AcharSemCaixa(pastaMes.left(pastaMes.size() - 7));
  // Six-digit yyyyMM names sort by name in date order, so reversing the name order visits the
  // newest month first.
  QStringList meses = QDir(pastaNFe).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::Reversed);
  for (const QString& m : meses) {
    const QDate d = QDate::fromString(m + "01", QStringLiteral("yyyyMMdd"));
    // Folders whose name is not exactly six characters, or is not a valid year and month, are
    // skipped. A null date means no month folder holds the file.
    if (d.isValid() && m.size() == 6 && QFileInfo(AcharSemCaixa(pastaNFe + '/' + m + '/' + arquivo)).isFile()) {
      return d;
    }
  }
  return {};
}

int AtualizaStatusNota(TDados& dados, int status, const QString& motivo, const QString& protocolo,
                       const QString& usuario, const QString& chave, const QString& digestValue) {
  // The row is signed by whoever is logged in.
  const QString nome =
      dados.QUsuarios.Eof() || dados.QUsuarios.Vazia() ? usuario : dados.QUsuarios.Texto("nome");
  TConsulta& q = dados.QProcessa;
  q.SetSQL(
      "update VendaNfe set status=:P0,DescStatus=:P1,Protocolo=:P2,Usuario=:P3,DigestValue=:P4\n"
      "where chaveNfe=:P5");
  q.SetParametro(0, status);
  q.SetParametro(1, motivo);
  q.SetParametro(2, protocolo);
  q.SetParametro(3, nome);
  q.SetParametro(4, digestValue);
  q.SetParametro(5, chave);
  // A transaction is opened and closed here only when none is active. Inside a caller's
  // transaction, committing or undoing is left to the caller.
  const bool propria = !dados.EmTransacao();
  if (propria) dados.IniciarTransacao();
  int linhas = 0;
  try {
    linhas = q.Executar();
    // A key matching no row is treated as an error, not a silent no-op. In a transaction of its
    // own, the catch below rolls it back before rethrowing.
    if (linhas <= 0) {
      throw EVIZuDados("Nenhuma nota com a chave " + chave.toStdString() +
                       " foi encontrada para gravar o status " + std::to_string(status) + ".");
    }
    if (propria) dados.Confirmar();
  } catch (...) {
    if (propria) dados.Desfazer();
    throw;
  }
  // Always at least 1 when it returns, since zero updated rows throws.
  return linhas;
}

void ImprimirDanfeArquivo(TImpressaoDanfe& impressao, TDados& dados, const QString& ambiente,
                          const QString& arquivo, const QString& usuario, const QDate& data) {
  // The name comes from a list of the month folder: it never names another folder.
  if (arquivo.isEmpty() || arquivo.contains('/') || arquivo == QLatin1String("..")) {
    throw EVIZuNFeException("Arquivo inválido: \"" + arquivo.toStdString() + "\"");
  }
  // A root given in the options gets a trailing slash so that "Connection.ini" and "logoDanfe.jpg"
  // can be appended directly.
  const std::string raiz = impressao.pastaRaiz.empty() ? PastaRaiz() : CaminhoComBarra(impressao.pastaRaiz);
  TVIZuDFeDANFeReport& danfe = impressao.danfe;
  const QString fantasia = LeIniConexao("DANFE", "IMPRIMEFANTASIA", raiz + "Connection.ini").trimmed().toUpper();
  // Empty or "N" turns the trade name off and "S" turns it on. Any other value leaves the report's
  // current setting as it is.
  if (fantasia.isEmpty() || fantasia == QLatin1String("N")) {
    danfe.ImprimeNomeFantasia = false;
  } else if (fantasia == QLatin1String("S")) {
    danfe.ImprimeNomeFantasia = true;
  }
  danfe.Usuario = usuario.toStdString();
  danfe.SetTipoDANFE(tiRetrato);
  dados.ConsultaConfgNota();
  if (impressao.definirLayout) impressao.definirLayout(dados.QConfAmbiente.Texto("LocalRave").trimmed().toStdString());
  const QString visualiza = dados.QEmitente.Texto("VisualizaDANFE");
  // "V" shows a preview, and "I" sets the copy count from NViasDANFE. Other values change neither.
  if (visualiza == QLatin1String("V")) {
    danfe.MostraPreview = true;
  } else if (visualiza == QLatin1String("I")) {
    danfe.SetNumCopias(dados.QEmitente.Inteiro("NViasDANFE"));
  }
  const QString logo = AcharSemCaixa(QString::fromStdString(raiz) + "logoDanfe.jpg");
  // The logo is set only when the file is found, in any letter case, under the root.
  if (QFileInfo(logo).isFile()) danfe.Logo = logo.toStdString();

  const QString caminho = AcharSemCaixa(RetornaPastaXml(dados, ambiente.trimmed(), data) + arquivo);
  TNotasFiscais& notas = impressao.nfe.NotasFiscais();
  // Clearing first keeps notes loaded by an earlier print out of this one. Only the first loaded
  // note is checked and printed.
  notas.Clear();
  notas.LoadFromFile(caminho.toStdString());
  if (notas.Count() == 0) throw EVIZuNFeException("Nenhuma nota fiscal foi selecionada!");
  // Model 55 is the NF-e model. Any other model loaded from the file is refused before printing.
  if (notas.Items(0)->NFe().Ide.modelo != 55) throw EVIZuNFeException("Documento Fiscal não é do tipo NF-e!");
  notas.Items(0)->Imprimir();
}

}  // namespace vizu
