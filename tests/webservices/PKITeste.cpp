/*
 * Generates with openssl commands a test public-key infrastructure in one folder: a root CA, a
 * second CA, an intermediate CA and leaf certificates for the e-CNPJ, e-CPF, expired, legacy,
 * server, authority, foreign and chained cases, plus two HTTPS servers. MontarPki fills every
 * PKITeste path but runs openssl only when asked to generate, so an existing folder is described
 * without being redone. Pki() builds that description once per process. With VIZU_TEST_PKI_DIR
 * set, processes share the folder under an exclusive lock on .trava and reuse it while its marker
 * file holds kVersaoPki. File and shell helpers and sample NF-e, cancellation and voiding
 * documents complete it.
 */
#include "webservices/PKITeste.h"

#include "foundation/base/VIZuRecursos.h"
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

namespace vizu::teste {

namespace fs = std::filesystem;

namespace {

// Written to the marker file after generation and compared at each start; any change to this text
// makes a shared folder with an older marker be wiped and generated again.
constexpr const char* kVersaoPki = "4: cadeia, servidor, autoridade, outra-ca, servidores https";

// Every openssl step goes through here, so a failing command throws with the command line and its
// combined output.
void Exigir(const std::string& comando) {
  std::string saida;
  if (Executar(comando, &saida) != 0) throw std::runtime_error("falhou: " + comando + "\n" + saida);
}

// Removes the PKI folder at program exit.
struct PastaPKI {
  PKITeste pki;
  bool manter = false;  // a folder shared by every test process of the build
  // Runs when the static in Pki() is destroyed at exit; a shared folder (manter) is left in place
  // for the other processes.
  ~PastaPKI() {
    std::error_code ec;
    if (!manter && !pki.pasta.empty()) fs::remove_all(pki.pasta, ec);
  }
};

// Paths are filled before the gerar check, so with gerar false only the description is returned
// and no file is touched. serie is hexadecimal: it becomes 0x<serie> for x509 and the serial file
// for openssl ca.
CertificadoTeste Emitir(const std::string& p, const std::string& nome, const std::string& assunto,
                        const std::string& serie, const std::string& extensoes, bool vencido, bool legado,
                        bool gerar, const std::string& ac = "ca",
                        const std::string& usos = "clientAuth,emailProtection") {
  CertificadoTeste c;
  c.chave = p + "/" + nome + ".key";
  c.pem = p + "/" + nome + ".pem";
  c.pfx = p + "/" + nome + ".pfx";
  c.serie = serie;
  if (!gerar) return c;
  GravarArquivo(p + "/" + nome + ".ext",
                "[v3]\nbasicConstraints=CA:FALSE\nkeyUsage=digitalSignature,nonRepudiation,keyEncipherment\n"
                "extendedKeyUsage=" + usos + "\n" + extensoes);
  // One key pair serves every holder: key generation is the slow part.
  Exigir("cd " + p + " && cp folha.key " + nome + ".key && openssl req -new -key " + nome + ".key -out " + nome +
         ".csr -subj '" + assunto + "'");
  // The expired certificate is signed with openssl ca, whose -startdate and -enddate put its whole
  // validity in the past; that command needs the empty index, the serial file and the minimal
  // config written here.
  if (vencido) {
    GravarArquivo(p + "/index.txt", "");
    GravarArquivo(p + "/serial", serie + "\n");
    GravarArquivo(p + "/ca.cnf",
                  "[ca]\ndefault_ca=ca_teste\n[ca_teste]\ndir=.\ndatabase=index.txt\nnew_certs_dir=.\n"
                  "serial=serial\ndefault_md=sha256\npolicy=politica\nunique_subject=no\n"
                  "[politica]\ncommonName=supplied\n");
    Exigir("cd " + p + " && openssl ca -batch -config ca.cnf -cert ca.pem -keyfile ca.key -in " + nome +
           ".csr -out " + nome + ".pem -notext -startdate 20200101000000Z -enddate 20210101000000Z -extfile " +
           nome + ".ext -extensions v3");
  } else {
    // Every other certificate is signed by the CA files named by ac (the test CA unless given) and
    // is valid for 730 days.
    Exigir("cd " + p + " && openssl x509 -req -in " + nome + ".csr -CA " + ac + ".pem -CAkey " + ac +
           ".key -set_serial 0x" +
           serie + " -days 730 -sha256 -out " + nome + ".pem -extfile " + nome + ".ext -extensions v3");
  }
  // The PKCS#12 holds the key, the certificate and the issuing CA's certificate under the password
  // kSenha; -legacy selects openssl's older algorithms for the legado holder.
  Exigir("cd " + p + " && openssl pkcs12 -export " + std::string(legado ? "-legacy " : "") + "-inkey " + nome +
         ".key -in " + nome + ".pem -certfile " + ac + ".pem -name '" + nome + "' -out " + nome + ".pfx -passout 'pass:" +
         PKITeste::kSenha + "'");
  return c;
}

// Item n is one unit at 10.00 with ICMS 1.80, PIS 0.17 and COFINS 0.76; NFeDeTeste's totals are
// these amounts times the item count, so a change here needs the same change in those multipliers.
std::string Item(int n) {
  std::string s = std::to_string(n);
  return "<det nItem=\"" + s + "\"><prod><cProd>" + s + "</cProd><cEAN>SEM GTIN</cEAN><xProd>PRODUTO DE TESTE " + s +
         " - AÇÃO É ÚTIL</xProd><NCM>84713012</NCM><CFOP>5102</CFOP><uCom>UN</uCom><qCom>1.0000</qCom>"
         "<vUnCom>10.0000000000</vUnCom><vProd>10.00</vProd><cEANTrib>SEM GTIN</cEANTrib><uTrib>UN</uTrib>"
         "<qTrib>1.0000</qTrib><vUnTrib>10.0000000000</vUnTrib><indTot>1</indTot></prod><imposto><ICMS><ICMS00>"
         "<orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>10.00</vBC><pICMS>18.00</pICMS><vICMS>1.80</vICMS>"
         "</ICMS00></ICMS><PIS><PISAliq><CST>01</CST><vBC>10.00</vBC><pPIS>1.65</pPIS><vPIS>0.17</vPIS></PISAliq>"
         "</PIS><COFINS><COFINSAliq><CST>01</CST><vBC>10.00</vBC><pCOFINS>7.60</pCOFINS><vCOFINS>0.76</vCOFINS>"
         "</COFINSAliq></COFINS></imposto></det>";
}

// Integer cents to a two-decimal text: 1800 gives "18.00", 51 gives "0.51".
std::string Centavos(long centavos) {
  char b[32];
  std::snprintf(b, sizeof b, "%ld.%02ld", centavos / 100, centavos % 100);
  return b;
}

// Three levels: the test CA, an intermediate CA under it, and an e-CNPJ
// under the intermediate, whose PKCS#12 carries both CAs (root first, so
// that readers must order them).
CertificadoTeste EmitirComCadeia(const std::string& p, bool gerar) {
  CertificadoTeste c;
  c.chave = p + "/cadeia.key";
  c.pem = p + "/cadeia.pem";
  c.pfx = p + "/cadeia.pfx";
  c.serie = "0CADE1A0";
  if (!gerar) return c;
  GravarArquivo(p + "/intermediaria.ext",
                "[v3]\nbasicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign,cRLSign\n"
                "subjectKeyIdentifier=hash\nauthorityKeyIdentifier=keyid\n");
  GravarArquivo(p + "/cadeia.ext",
                "[v3]\nbasicConstraints=CA:FALSE\nkeyUsage=digitalSignature,nonRepudiation,keyEncipherment\n"
                "extendedKeyUsage=clientAuth,emailProtection\nauthorityKeyIdentifier=keyid\n");
  // The intermediate gets a fresh key of its own and CA:TRUE so it can sign, while the leaf reuses
  // folha.key; the leaf's serial comes from c.serie, so the description and the file agree.
  Exigir("cd " + p +
         " && openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out intermediaria.key"
         " && openssl req -new -key intermediaria.key -out intermediaria.csr"
         " -subj '/C=BR/O=ICP-Brasil Teste/CN=AC INTERMEDIARIA VIZU TESTE'"
         " && openssl x509 -req -in intermediaria.csr -CA ca.pem -CAkey ca.key -set_serial 0x1A2B"
         " -days 1825 -sha256 -out intermediaria.pem -extfile intermediaria.ext -extensions v3"
         " && cp folha.key cadeia.key && openssl req -new -key cadeia.key -out cadeia.csr"
         " -subj '/C=BR/O=ICP-Brasil Teste/OU=RFB e-CNPJ A1/CN=EMPRESA CADEIA LTDA:11222333000181'"
         " && openssl x509 -req -in cadeia.csr -CA intermediaria.pem -CAkey intermediaria.key -set_serial 0x" +
         c.serie + " -days 730 -sha256 -out cadeia.pem -extfile cadeia.ext -extensions v3"
         " && cat ca.pem intermediaria.pem > cadeia-cas.pem"
         " && openssl pkcs12 -export -inkey cadeia.key -in cadeia.pem -certfile cadeia-cas.pem -name cadeia"
         " -out cadeia.pfx -passout 'pass:" + PKITeste::kSenha + "'");
  return c;
}

// Issues with the CA files `ca` (certificate and key, no extension) a
// certificate for the key of `chave` with the extensions of `ext`.
void EmitirCom(const std::string& p, const std::string& ca, const std::string& nome, const std::string& assunto,
               const std::string& serie, const std::string& ext) {
  // Unlike Emitir, the whole v3 section is ext (no default usages) and no PFX is made; the key is
  // again a copy of folha.key.
  GravarArquivo(p + "/" + nome + ".ext", "[v3]\n" + ext);
  Exigir("cd " + p + " && cp folha.key " + nome + ".key && openssl req -new -key " + nome + ".key -out " + nome +
         ".csr -subj '" + assunto + "' && openssl x509 -req -in " + nome + ".csr -CA " + ca + ".pem -CAkey " + ca +
         ".key -set_serial 0x" + serie + " -days 730 -sha256 -out " + nome + ".pem -extfile " + nome +
         ".ext -extensions v3");
}

CertificadoTeste Arquivos(const std::string& p, const std::string& nome, const std::string& serie) {
  // Positional initialisation, which relies on CertificadoTeste declaring pfx, pem, chave and
  // serie in that order.
  return {p + "/" + nome + ".pfx", p + "/" + nome + ".pem", p + "/" + nome + ".key", serie};
}

void MontarPkiHttps(PKITeste& k, const std::string& p, bool gerar) {
  k.servidorOutraCa = Arquivos(p, "servidoroutra", "07E401");
  k.servidorOutroNome = Arquivos(p, "servidornome", "5E4F02");
  if (!gerar) return;
  const std::string servidor =
      "basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\nsubjectAltName=IP:127.0.0.1,DNS:localhost\n";
  // Needs outra-ca.pem and outra-ca.key, so MontarPki calls this only after making that CA.
  EmitirCom(p, "outra-ca", "servidoroutra", "/C=BR/O=Outra/CN=127.0.0.1", "07E401", servidor);
  // Signed by the trusted test CA, but its only subject alternative name is a DNS name other than
  // localhost or 127.0.0.1.
  EmitirCom(p, "ca", "servidornome", "/C=BR/O=SEFAZ Teste/CN=outro.nome.teste", "5E4F02",
            "basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\nsubjectAltName=DNS:outro.nome.teste\n");
}

// Fills the PKI description for folder p; with gerar, also creates the files.
void MontarPki(PKITeste& k, const std::string& p, bool gerar) {
  // Order matters: the root CA and folha.key must exist before any Emitir, since each leaf copies
  // that key and most are signed by ca.
  k.pasta = p;
  k.caPem = p + "/ca.pem";
  if (gerar) {
    Exigir("cd " + p +
           " && openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 3650 -sha256 "
           "-subj '/C=BR/O=ICP-Brasil Teste/CN=AC VIZU TESTE RFB v5'");
    Exigir("cd " + p + " && openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out folha.key");
  }
  k.cnpj = Emitir(p, "ecnpj", "/C=BR/O=ICP-Brasil Teste/OU=RFB e-CNPJ A1/CN=EMPRESA TESTE LTDA:11222333000181",
                  "0A1B2C3D4E5F60", "", false, false, gerar);
  k.cpf = Emitir(p, "ecpf", "/C=BR/O=ICP-Brasil Teste/OU=RFB e-CPF A1/CN=FULANO DE TAL", "7F0102030405",
                 "subjectAltName=otherName:2.16.76.1.3.1;OCTETSTRING:01011980123456789090000000000000"
                 "00000000000000SSPSP\n",
                 false, false, gerar);
  // The only call with vencido true; its generation also leaves index.txt, serial and ca.cnf in
  // the folder.
  k.vencido = Emitir(p, "vencido", "/C=BR/O=ICP-Brasil Teste/CN=EMPRESA VENCIDA LTDA:11222333000181", "1234ABCD",
                     "", true, false, gerar);
  k.legado = Emitir(p, "legado", "/C=BR/O=ICP-Brasil Teste/CN=EMPRESA LEGADA LTDA:11222333000181", "0BADF00D", "",
                    false, true, gerar);
  k.servidor = Emitir(p, "servidor", "/C=BR/O=ICP-Brasil Teste/CN=127.0.0.1", "5E7F1D0A",
                      "subjectAltName=IP:127.0.0.1,DNS:localhost\n", false, false, gerar, "ca", "serverAuth");
  k.autoridade = Emitir(p, "autoridade",
                        "/C=BR/O=ICP-Brasil Teste/OU=RFB e-CNPJ A1/CN=SECRETARIA DA FAZENDA TESTE:46377222000129",
                        "5EFA2000", "", false, false, gerar);
  // A second CA that the local authority does not trust, with a client
  // certificate of its own.
  k.outraCaPem = p + "/outra-ca.pem";
  if (gerar) {
    Exigir("cd " + p +
           " && openssl req -x509 -newkey rsa:2048 -nodes -keyout outra-ca.key -out outra-ca.pem -days 3650 "
           "-sha256 -subj '/C=BR/O=Outra AC/CN=AC ESTRANHA TESTE'");
  }
  k.estranho = Emitir(p, "estranho", "/C=BR/O=Outra AC/CN=EMPRESA ESTRANHA LTDA:11222333000181", "0E57A000", "", false,
                      false, gerar, "outra-ca");
  k.cadeia = EmitirComCadeia(p, gerar);
  k.intermediariaPem = p + "/intermediaria.pem";
  MontarPkiHttps(k, p, gerar);
}

}  // namespace

const PKITeste& Pki() {
  // A function-local static: built on the first call in each process, reused afterwards, and
  // destroyed at exit through PastaPKI.
  static PastaPKI criada = [] {
    PastaPKI r;
    // CTest runs every test case in a process of its own; generating RSA keys
    // in each would dominate the run, so the build shares one PKI folder,
    // created once under a lock by whichever process comes first.
    const char* comum = std::getenv("VIZU_TEST_PKI_DIR");
    // With no shared folder, a private temporary one is always generated and removed at exit,
    // since manter stays false.
    if (comum == nullptr || *comum == '\0') {
      MontarPki(r.pki, PastaTemporaria(), true);
      return r;
    }
    r.manter = true;
    const std::string p = comum;
    fs::create_directories(p);
    // O_CREAT lets the first process create the lock file; flock with LOCK_EX blocks until the
    // process holding it closes its descriptor.
    int fd = ::open((p + "/.trava").c_str(), O_CREAT | O_RDWR, 0600);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) throw std::runtime_error("trava da PKI de teste: " + p);
    try {
      // The marker names the PKI's make-up, so a folder left by an older
      // build with fewer certificates is made again.
      const bool pronta = LerArquivo(p + "/pronta") == kVersaoPki;
      if (!pronta) {
        // .trava is kept: deleting it while locked would let a newcomer create and lock a new
        // file, and two processes would then build at once.
        for (const auto& e : fs::directory_iterator(p))
          if (e.path().filename() != ".trava") fs::remove_all(e.path());
      }
      MontarPki(r.pki, p, !pronta);
      // The marker is written last, so a run that throws midway leaves the folder to be rebuilt by
      // the next process.
      if (!pronta) GravarArquivo(p + "/pronta", kVersaoPki);
    } catch (...) {
      ::close(fd);
      // The descriptor was closed just above to release the lock before the exception propagates,
      // so waiting processes are not left blocked.
      throw;
    }
    ::close(fd);
    return r;
  }();
  return criada.pki;
}

std::string PastaTemporaria() {
  // mkdtemp replaces the XXXXXX in place in the string's buffer; every call yields a new folder
  // that the caller must remove.
  std::string modelo = (fs::temp_directory_path() / "vizu-ws-XXXXXX").string();
  if (::mkdtemp(modelo.data()) == nullptr) throw std::runtime_error("mkdtemp");
  return modelo;
}

std::string LerArquivo(const std::string& caminho) {
  // A missing or unreadable file gives an empty string, not an error.
  std::ifstream f(caminho, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

void GravarArquivo(const std::string& caminho, const std::string& dados) {
  std::ofstream f(caminho, std::ios::binary | std::ios::trunc);
  f << dados;
}

int Executar(const std::string& comando, std::string* saida) {
  // stderr is merged into stdout so the diagnostics of openssl and xmlsec1 reach saida.
  std::string completo = comando + " 2>&1";
  FILE* pipe = ::popen(completo.c_str(), "r");
  if (pipe == nullptr) return -1;
  std::string texto;
  std::array<char, 4096> bloco{};
  std::size_t n;
  while ((n = std::fread(bloco.data(), 1, bloco.size(), pipe)) > 0) texto.append(bloco.data(), n);
  int rc = ::pclose(pipe);
  if (saida != nullptr) *saida = texto;
  // The command's exit code, or -1 when popen fails or the command did not exit normally, as when
  // killed by a signal.
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

std::string PastaSchemas() { return vizu::PastaSchemasNFePadrao(); }

// Totals follow from Item's per-item cents: with 3 items vBC, vProd, vNF and vPag are 30.00, vICMS
// 5.40, vPIS 0.51 and vCOFINS 2.28; with 0 items there is no det and every total is 0.00.
std::string NFeDeTeste(int itens) {
  std::string dets;
  for (int i = 1; i <= itens; ++i) dets += Item(i);
  const long n = itens;
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") +
         "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\" Id=\"NFe" + kChaveTeste +
         "\"><ide><cUF>35</cUF><cNF>10000001</cNF><natOp>VENDA DE MERCADORIA</natOp><mod>55</mod><serie>1</serie>"
         "<nNF>1</nNF><dhEmi>2024-03-10T09:00:00-03:00</dhEmi><tpNF>1</tpNF><idDest>1</idDest><cMunFG>3550308"
         "</cMunFG><tpImp>1</tpImp><tpEmis>1</tpEmis><cDV>7</cDV><tpAmb>2</tpAmb><finNFe>1</finNFe><indFinal>0"
         "</indFinal><indPres>1</indPres><procEmi>0</procEmi><verProc>VIZu 1.0</verProc></ide><emit><CNPJ>"
         "11222333000181</CNPJ><xNome>EMPRESA TESTE LTDA</xNome><enderEmit><xLgr>RUA TESTE</xLgr><nro>100</nro>"
         "<xBairro>CENTRO</xBairro><cMun>3550308</cMun><xMun>SAO PAULO</xMun><UF>SP</UF><CEP>01001000</CEP>"
         "</enderEmit><IE>110042490114</IE><CRT>3</CRT></emit><dest><CNPJ>11444777000161</CNPJ><xNome>"
         "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL</xNome><enderDest><xLgr>AV CLIENTE</xLgr>"
         "<nro>200</nro><xBairro>BAIRRO</xBairro><cMun>3550308</cMun><xMun>SAO PAULO</xMun><UF>SP</UF><CEP>"
         "01002000</CEP></enderDest><indIEDest>9</indIEDest></dest>" +
         dets + "<total><ICMSTot><vBC>" + Centavos(1000 * n) + "</vBC><vICMS>" + Centavos(180 * n) +
         "</vICMS><vICMSDeson>0.00</vICMSDeson><vFCP>0.00</vFCP><vBCST>0.00</vBCST><vST>0.00</vST><vFCPST>0.00"
         "</vFCPST><vFCPSTRet>0.00</vFCPSTRet><vProd>" +
         Centavos(1000 * n) +
         "</vProd><vFrete>0.00</vFrete><vSeg>0.00</vSeg><vDesc>0.00</vDesc><vII>0.00</vII><vIPI>0.00</vIPI>"
         "<vIPIDevol>0.00</vIPIDevol><vPIS>" +
         Centavos(17 * n) + "</vPIS><vCOFINS>" + Centavos(76 * n) + "</vCOFINS><vOutro>0.00</vOutro><vNF>" +
         Centavos(1000 * n) + "</vNF></ICMSTot></total><transp><modFrete>9</modFrete></transp><pag><detPag><tPag>01"
         "</tPag><vPag>" +
         Centavos(1000 * n) +
         "</vPag></detPag></pag><infAdic><infCpl>Documento de teste</infCpl></infAdic></infNFe></NFe>";
}

std::string EventoCancelamentoDeTeste() {
  // An unsigned cancellation event for kChaveTeste; its Id joins the event type 110111, the key
  // and 01, matching tpEvento and nSeqEvento 1.
  return std::string("<evento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><infEvento Id=\"ID110111") +
         kChaveTeste + "01\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>11222333000181</CNPJ><chNFe>" + kChaveTeste +
         "</chNFe><dhEvento>2024-01-15T11:00:00-03:00</dhEvento><tpEvento>110111</tpEvento><nSeqEvento>1"
         "</nSeqEvento><verEvento>1.00</verEvento><detEvento versao=\"1.00\"><descEvento>Cancelamento</descEvento>"
         "<nProt>135240000000001</nProt><xJust>Cancelamento por erro de digitacao</xJust></detEvento></infEvento>"
         "</evento>";
}

std::string InutilizacaoDeTeste() {
  // An unsigned voiding request for numbers 1 through 10 of model 55, series 1, in homologation
  // (tpAmb 2), with a fixed Id.
  return "<inutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><infInut Id=\"ID352411222333000181"
         "55001000000001000000010\"><tpAmb>2</tpAmb><xServ>INUTILIZAR</xServ><cUF>35</cUF><ano>24</ano><CNPJ>"
         "11222333000181</CNPJ><mod>55</mod><serie>1</serie><nNFIni>1</nNFIni><nNFFin>10</nNFFin><xJust>"
         "Numeracao pulada por erro de sistema</xJust></infInut></inutNFe>";
}

}  // namespace vizu::teste
