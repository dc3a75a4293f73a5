"""Whole downloads against servers and proxies from Debian's own packages, as
users meet them: download_probe.exe under Wine asks the gateway for the
package and fetches it with two ranged workers.

    real_peers_e2e.py squid     Debian's squid with its shipped CONNECT policy
                                (443 only), direct connections to the gateway
                                and the CDN rejected by nftables for every
                                user but squid's
    real_peers_e2e.py norange   nginx with ranges switched off serves the package
    real_peers_e2e.py dribble   the local CDN dribbles the header of each
                                worker's first reply

Every server started here binds to a loopback address, keeps its files under
the build tree and is stopped before the script ends. Squid is the exception
for its files: it drops to the user "proxy", who may not be able to reach the
build tree (a clone in a 0700 folder), so its folder is a fresh one in the
system's temporary folder, removed afterwards. Exits 77 (skipped) when
a peer is not installed or, for squid, outside the test harness's private
network namespace, where no firewall rule may be set.
"""

import hashlib
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import urllib.parse

sys.path.insert(0, os.path.join(os.environ["TARVEL_SOURCE_DIR"], "tools", "cloud"))

from collector import Collector  # noqa: E402
from e2e import BINARY, HOST, PORT, WINE_RUN, check, cloud, events, unix_path  # noqa: E402
from loopback import read_env  # noqa: E402

PROBE = os.path.join(BINARY, "tests", "download", "download_probe.exe")
FOLDER = "C:\\tarvel-real-peers-e2e"
WORK = os.path.join(BINARY, "tests", "download", "real_peers")
RUN_TIMEOUT = 120
RECORD_WAIT = 5
SKIPPED = 77

SQUID_ADDRESS = ("127.0.7.1", 18128)
NGINX_ADDRESS = ("127.0.7.2", 18086)
NFT_TABLE = "tarvel_real_peers"
PACKAGE_PATH = "/pkg/tarvel_setup.exe"
# How long a dribbled attempt may take beyond the header's ten seconds.
DEADLINE_SLACK = 1.5


def skip(reason):
    print("SKIP: " + reason)
    sys.exit(SKIPPED)


def run_probe(*args):
    """The probe's reply line, the records the collector received, the seconds it ran."""
    started = time.time()
    with Collector(HOST, PORT) as collector:
        done = subprocess.run([WINE_RUN, PROBE, FOLDER, *args], stdin=subprocess.DEVNULL, capture_output=True,
                              timeout=RUN_TIMEOUT)
        collector.wait_for(lambda r: events(r, "pSoftDownloadResult"), RECORD_WAIT)
        records = collector.records()
    reply = done.stdout.decode("utf-8", "replace").strip()
    check(done.returncode == 0, "download_probe exited with %d: %s" % (done.returncode, reply))
    return reply, records, time.time() - started


def check_download(reply, records, package):
    word, _, rest = reply.partition(" ")
    check(word == "ready", "probe: %r" % reply)
    path = rest.split(" ", 2)[2]
    check(open(unix_path(path), "rb").read() == package, "the file differs from the served package")
    results = events(records, "pSoftDownloadResult")
    check([r.get("soft_download_status") for r in results] == ["下载成功"], "pSoftDownloadResult %r" % results)


def package_reply(url, package):
    """The gateway's answer naming url as the package's place."""
    return json.dumps({"code": "server.success", "data": {
        "downloadUrl": url, "softwareCode": "tarvel", "versionCode": "3.1.0.0", "size": str(len(package)),
        "installationSize": 58990592, "md5": hashlib.md5(package).hexdigest()}})


class Server:
    """A foreground server process, stopped by its process id."""

    def __init__(self, name, command, log):
        self.name = name
        self.log_path = log
        self.log = open(log, "wb")
        self.process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT)

    def wait_listening(self, address, seconds=15):
        deadline = time.time() + seconds
        while time.time() < deadline:
            if self.process.poll() is not None:
                self.log.flush()
                output = open(self.log_path, encoding="latin-1").read()[-2000:]
                check(False, "%s exited with %s:\n%s" % (self.name, self.process.returncode, output))
            try:
                socket.create_connection(address, timeout=1).close()
                return
            except OSError:
                time.sleep(0.1)
        check(False, "%s does not listen on %s:%d" % ((self.name,) + address))

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()


def fresh_folder(name):
    folder = os.path.join(WORK, name)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    return folder


def squid_config(folder):
    """Debian's shipped configuration as it is, on a loopback port, with its
    files in folder and nothing kept in a cache."""
    with open("/etc/squid/squid.conf", encoding="utf-8") as shipped:
        text = shipped.read()
    text, count = re.subn(r"(?m)^http_port 3128$", "http_port %s:%d" % SQUID_ADDRESS, text)
    check(count == 1, "the shipped squid.conf has no http_port 3128 line")
    text += "\n".join([
        "",
        "visible_hostname tarvel-test-proxy",
        "pid_filename %s/squid.pid" % folder,
        "access_log stdio:%s/access.log" % folder,
        "cache_log %s/cache.log" % folder,
        "coredump_dir %s" % folder,
        "cache deny all",
        "shutdown_lifetime 1 seconds",
        ""])
    path = os.path.join(folder, "squid.conf")
    with open(path, "w", encoding="utf-8") as conf:
        conf.write(text)
    return path


def nft(script):
    done = subprocess.run(["nft", "-f", "-"], input=script.encode(), capture_output=True)
    check(done.returncode == 0, "nft: %s" % done.stderr.decode(errors="replace"))


def block_direct(env):
    """Rejects the installer's own connections to the gateway and the CDN; squid's pass."""
    targets = ", ".join(env[k] for k in ("TARVEL_GATEWAY_HOST", "TARVEL_GATEWAY_FALLBACK_IP", "TARVEL_CDN_HOST"))
    nft("table inet %s {\n chain out {\n  type filter hook output priority 0;\n"
        "  ip daddr { %s } tcp dport %d meta skuid != \"proxy\" reject with tcp reset\n }\n}\n"
        % (NFT_TABLE, targets, PORT))


def squid(package):
    if not os.environ.get("TARVEL_IN_NETNS"):
        skip("not in the harness's private network namespace")
    if not shutil.which("squid") or not shutil.which("nft"):
        skip("squid or nftables is not installed (tools/setup/setup.sh)")
    env = read_env(os.path.join(BINARY, "endpoints.env"))
    folder = tempfile.mkdtemp(prefix="tarvel-squid-")
    try:
        squid_download(env, folder, package)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def squid_download(env, folder, package):
    shutil.chown(folder, "proxy")
    server = Server("squid", ["squid", "-N", "-f", squid_config(folder)], os.path.join(folder, "stdout.log"))
    try:
        server.wait_listening(SQUID_ADDRESS)
        block_direct(env)
        try:
            reply, records, _ = run_probe("http=%s:%d" % SQUID_ADDRESS)
        finally:
            nft("delete table inet %s\n" % NFT_TABLE)
    finally:
        server.stop()
    check_download(reply, records, package)

    proxy_events = [e for e in events(records, "vNetworkCheck") if e.get("network_type") == "网络代理"]
    check(proxy_events == [{"network_type": "网络代理", "conn_type": 2, "host_name": SQUID_ADDRESS[0]}],
          "vNetworkCheck %r" % proxy_events)
    access = open(os.path.join(folder, "access.log"), encoding="latin-1").read()
    # CONNECT was asked first and refused by the shipped policy.
    check(re.search(r"TCP_DENIED/403 \d+ CONNECT %s:%d" % (re.escape(env["TARVEL_GATEWAY_HOST"]), PORT), access),
          "squid saw no refused CONNECT:\n" + access)
    gets = re.findall(r" GET http://%s:%d%s " % (re.escape(env["TARVEL_CDN_HOST"]), PORT, PACKAGE_PATH), access)
    check(len(gets) == 2, "squid carried %d package GETs:\n%s" % (len(gets), access))
    print("squid access log:\n" + access)


def nginx_config(folder, root):
    return "\n".join([
        "daemon off;",
        "master_process off;",
        "worker_processes 1;",
        "pid %s/nginx.pid;" % folder,
        "error_log %s/error.log;" % folder,
        "events { worker_connections 64; }",
        "http {",
        "  log_format sent '$request_method $request_uri \"$http_range\" $status $body_bytes_sent';",
        "  access_log %s/access.log sent;" % folder,
        "  client_body_temp_path %s/body;" % folder,
        "  proxy_temp_path %s/proxy;" % folder,
        "  fastcgi_temp_path %s/fastcgi;" % folder,
        "  uwsgi_temp_path %s/uwsgi;" % folder,
        "  scgi_temp_path %s/scgi;" % folder,
        "  server {",
        "    listen %s:%d;" % NGINX_ADDRESS,
        "    root %s;" % root,
        "    location / { max_ranges 0; }",
        "  }",
        "}",
        ""])


def norange(package):
    if not shutil.which("nginx"):
        skip("nginx is not installed (tools/setup/setup.sh)")
    folder = fresh_folder("nginx")
    root = os.path.join(folder, "root")
    os.makedirs(os.path.join(root, "pkg"))
    with open(os.path.join(root, PACKAGE_PATH.lstrip("/")), "wb") as f:
        f.write(package)
    conf = os.path.join(folder, "nginx.conf")
    with open(conf, "w", encoding="utf-8") as f:
        f.write(nginx_config(folder, root))
    cloud("set?pkg_body=" + urllib.parse.quote(package_reply("http://%s:%d%s" % (NGINX_ADDRESS + (PACKAGE_PATH,)), package), safe=""))
    server = Server("nginx", ["nginx", "-p", folder, "-c", conf], os.path.join(folder, "stdout.log"))
    try:
        server.wait_listening(NGINX_ADDRESS)
        reply, records, _ = run_probe()
    finally:
        server.stop()
    check_download(reply, records, package)
    gets = [line.split() for line in open(os.path.join(folder, "access.log"), encoding="latin-1")
            if line.startswith("GET ")]
    check(gets and all(g[3] == "200" for g in gets), "nginx GETs %r" % gets)
    check(any(g[2] != '"-"' for g in gets), "no ranged GET reached nginx: %r" % gets)
    sent = sum(int(g[4]) for g in gets)
    print("nginx without ranges: %d GETs, %d body bytes sent for a package of %d bytes (%.2f times)"
          % (len(gets), sent, len(package), sent / len(package)))


def dribble(package):
    # Both workers' first GETs.
    cloud("set?dribble_count=2&dribble_seconds=0.25")
    reply, records, seconds = run_probe()
    check_download(reply, records, package)
    log = [e for e in json.loads(cloud("log")) if e.get("role") == "cdn"]
    by_range = {}
    for get in (e for e in log if e.get("method") == "GET"):
        by_range.setdefault(get["range"], []).append(get["time"])
    check(len(by_range) == 2, "ranges %r" % by_range)
    for times in by_range.values():
        check(len(times) == 2 and 10.0 <= times[1] - times[0] <= 10.5 + DEADLINE_SLACK, "GET attempts %r" % times)
    print("dribbled first replies: downloaded in %.1f s" % seconds)


SCENARIOS = {"squid": squid, "norange": norange, "dribble": dribble}


def main():
    if len(sys.argv) != 2 or sys.argv[1] not in SCENARIOS:
        sys.exit("usage: real_peers_e2e.py " + " | ".join(SCENARIOS))
    shutil.rmtree(unix_path(FOLDER), ignore_errors=True)
    cloud("reset")
    package = cloud("package")
    try:
        SCENARIOS[sys.argv[1]](package)
    finally:
        cloud("reset")
        shutil.rmtree(unix_path(FOLDER), ignore_errors=True)
    print("ok")


if __name__ == "__main__":
    main()
