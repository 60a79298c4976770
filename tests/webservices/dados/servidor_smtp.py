# SMTP server of the e-mail tests, on the loopback interface: plain,
# STARTTLS or implicit TLS; replies scripted per connection and command; it
# records every command (whether it came encrypted) and every message.
# Arguments: cert key mode(plain|starttls|ssl) script.json record.jsonl
import base64, json, socket, ssl, sys

cert, chave, modo, script_arq, registro_arq = sys.argv[1:6]
script = json.load(open(script_arq))
registro = open(registro_arq, 'a')

def registrar(**kw):
    registro.write(json.dumps(kw) + '\n')
    registro.flush()

ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
ctx.load_cert_chain(cert, chave)

def resposta(conexao, chave_cmd, padrao):
    r = script.get('respostas', {})
    for k in ('%d|%s' % (conexao, chave_cmd), '*|%s' % chave_cmd):
        if k in r:
            return r[k]
    return padrao

class Conexao:
    def __init__(self, s, n, tls):
        self.s, self.n, self.tls, self.buf = s, n, tls, b''
    def enviar(self, texto):
        self.s.sendall(texto.encode() + b'\r\n')
    def linha(self):
        while b'\n' not in self.buf:
            d = self.s.recv(65536)
            if not d:
                raise EOFError
            self.buf += d
        l, self.buf = self.buf.split(b'\n', 1)
        return l.rstrip(b'\r').decode('latin-1')

def atender(c):
    c.enviar(resposta(c.n, 'GREETING', '220 teste.local ESMTP'))
    rcpts = 0
    while True:
        linha = c.linha()
        verbo = linha.split(' ', 1)[0].upper()
        if verbo == 'AUTH':
            registrar(c=c.n, cmd='AUTH', tls=c.tls)
        else:
            registrar(c=c.n, cmd=linha, tls=c.tls)
        if verbo in ('EHLO', 'HELO'):
            r = resposta(c.n, 'EHLO', None)
            if r:
                c.enviar(r); continue
            ext = ['SIZE 10485760', '8BITMIME'] + script.get('extensoes', [])
            if modo == 'starttls' and not c.tls:
                ext.append('STARTTLS')
            if c.tls or script.get('auth_sem_tls'):
                ext.append('AUTH PLAIN LOGIN')
            linhas = ['teste.local'] + ext
            for i, l in enumerate(linhas):
                c.enviar('250' + (' ' if i == len(linhas) - 1 else '-') + l)
        elif verbo == 'STARTTLS':
            c.enviar(resposta(c.n, 'STARTTLS', '220 pronto'))
            c.s = ctx.wrap_socket(c.s, server_side=True)
            c.tls, c.buf = True, b''
        elif verbo == 'AUTH':
            partes = linha.split(' ')
            mec = partes[1].upper()
            if mec == 'PLAIN':
                ir = partes[2] if len(partes) > 2 else None
                if ir is None:
                    c.enviar('334 '); ir = c.linha()
                _, usuario, senha = base64.b64decode(ir).decode('utf-8').split('\0')
            else:
                c.enviar('334 VXNlcm5hbWU6'); usuario = base64.b64decode(c.linha()).decode('utf-8')
                c.enviar('334 UGFzc3dvcmQ6'); senha = base64.b64decode(c.linha()).decode('utf-8')
            registrar(c=c.n, usuario=usuario, senha=senha, tls=c.tls)
            ok = usuario == script.get('usuario') and senha == script.get('senha')
            c.enviar(resposta(c.n, 'AUTH', '235 2.7.0 autenticado' if ok else '535 5.7.8 credenciais recusadas'))
        elif verbo == 'MAIL':
            rcpts = 0
            c.enviar(resposta(c.n, 'MAIL', '250 2.1.0 ok'))
        elif verbo == 'RCPT':
            rcpts += 1
            c.enviar(resposta(c.n, 'RCPT#%d' % rcpts, resposta(c.n, 'RCPT', '250 2.1.5 ok')))
        elif verbo == 'DATA':
            r = resposta(c.n, 'DATA', '354 envie')
            c.enviar(r)
            if not r.startswith('354'):
                continue
            linhas = []
            while True:
                l = c.linha()
                if l == '.':
                    break
                linhas.append(l[1:] if l.startswith('.') else l)
            dados = ('\r\n'.join(linhas) + '\r\n').encode('latin-1')
            registrar(c=c.n, mensagem=base64.b64encode(dados).decode())
            c.enviar(resposta(c.n, 'DATAEND', '250 2.0.0 aceita'))
        elif verbo == 'QUIT':
            c.enviar(resposta(c.n, 'QUIT', '221 2.0.0 tchau'))
            return
        elif verbo in ('RSET', 'NOOP'):
            c.enviar('250 ok')
        else:
            c.enviar('502 comando desconhecido')

escuta = socket.socket()
escuta.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
escuta.bind(('127.0.0.1', 0))
escuta.listen(8)
print(escuta.getsockname()[1], flush=True)
n = 0
while True:
    s, _ = escuta.accept()
    registrar(c=n, conectou=True)
    try:
        if modo == 'ssl':
            s = ctx.wrap_socket(s, server_side=True)
        atender(Conexao(s, n, modo == 'ssl'))
    except (EOFError, OSError, ssl.SSLError, ValueError) as e:
        registrar(c=n, erro=str(e))
    finally:
        try:
            s.close()
        except OSError:
            pass
    n += 1
