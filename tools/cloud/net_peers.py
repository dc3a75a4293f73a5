"""The peers of the network tests, which the local vendor cloud also runs
(cloud.py --net-peers): a scripted HTTP server, five proxies on consecutive
ports (tunnel to the HTTP server, refuse, short, late, forward to the HTTP
server) and the DNS server. All share one recorder, read back through the HTTP server's
"/__recorded__" paths.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from connect_proxy import ConnectProxy  # noqa: E402
from dns_server import DnsServer  # noqa: E402
from http_script import ScriptedHttpServer  # noqa: E402
from recorder import Recorder  # noqa: E402

PROXY_MODES = ("tunnel", "refuse", "short", "late", "forward")
HTTP_ADDRESS = ("127.0.4.1", 18480)
PROXY_ADDRESS = ("127.0.4.2", 18481)


def start_net_peers(dns_address):
    """Starts every peer and answers them; they serve until the process ends,
    as long as the caller keeps them (the "late" proxy runs no thread that
    would hold it, and a collected server closes its socket)."""
    recorder = Recorder()
    peers = [ScriptedHttpServer(HTTP_ADDRESS, recorder).start()]
    proxy_host, proxy_port = PROXY_ADDRESS
    for offset, mode in enumerate(PROXY_MODES):
        proxy = ConnectProxy((proxy_host, proxy_port + offset), mode, "%s:%d" % HTTP_ADDRESS, recorder)
        peers.append(proxy.start())
    peers.append(DnsServer(dns_address).start())
    return peers
