#include "tools.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>

#include "agent.h"
#include "config_store.h"
#include "simulation.h"

namespace velmora::agent {

namespace {
std::string lower(std::string t) {
  for (auto& c : t)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return t;
}

std::string upperMac(std::string t) {
  for (auto& c : t)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return t;
}

std::string fixed(double v, int decimals) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

bool flag(const Json& body, const char* key, bool fallback) {
  return optionalFlag(body, key, fallback);
}

int integer(const Json& body, const char* key, int fallback, int low, int high) {
  auto it = body.find(key);
  if (it == body.end() || it->is_null()) return fallback;
  if (!it->is_number_integer())
    throw HttpError{400, std::string("\"") + key + "\" must be an integer."};
  return static_cast<int>(std::clamp<long long>(it->get<long long>(), low, high));
}

struct Port {
  int number;
  const char* proto;
  const char* service;
  const char* version;
};

std::vector<Port> portsFor(const std::string& role, const std::string& hostname, bool firewall,
                           const std::string& ip) {
  if (firewall) {
    return {{22, "tcp", "ssh", "OpenSSH 9.2p1 Debian 2+deb12u3 (protocol 2.0)"},
            {53, "tcp", "domain", "Unbound"},
            {8443, "tcp", "https-alt", "velmora-demo-agent"},
            {53, "udp", "domain", "Unbound"},
            {67, "udp", "dhcps", ""},
            {123, "udp", "ntp", "NTP v4 (chrony)"}};
  }
  if (role == "nas") {
    return {{22, "tcp", "ssh", "OpenSSH 8.2 (protocol 2.0)"},
            {80, "tcp", "http", "nginx"},
            {443, "tcp", "https", "nginx"},
            {445, "tcp", "microsoft-ds", "Samba smbd 4"},
            {5000, "tcp", "upnp", "nginx"},
            {5001, "tcp", "commplex-link", "nginx"}};
  }
  if (role == "printer") {
    return {{80, "tcp", "http", "Debut embedded httpd 1.30"},
            {443, "tcp", "https", ""},
            {631, "tcp", "ipp", "CUPS 2.2"},
            {9100, "tcp", "jetdirect", ""},
            {161, "udp", "snmp", ""}};
  }
  if (role == "camera") {
    return {
        {80, "tcp", "http", "lighttpd"}, {554, "tcp", "rtsp", ""}, {8000, "tcp", "http-alt", ""}};
  }
  if (role == "server") {
    if (hostname.find("mail") != std::string::npos) {
      return {{25, "tcp", "smtp", "Postfix smtpd"},
              {465, "tcp", "smtps", "Postfix smtpd"},
              {587, "tcp", "submission", "Postfix smtpd"},
              {993, "tcp", "imaps", "Dovecot imapd"}};
    }
    return {{80, "tcp", "http", "nginx 1.22.1"}, {443, "tcp", "https", "nginx 1.22.1"}};
  }
  if (role == "tv") return {{8001, "tcp", "vcom-tunnel", ""}, {8002, "tcp", "teradataordbms", ""}};
  if (role == "speaker") return {{1400, "tcp", "cslistener", ""}, {1443, "tcp", "ies-lm", ""}};
  if (role == "smarthome" || role == "thermostat") return {{80, "tcp", "http", ""}};
  if (role.empty()) {  // somewhere on the Internet
    if (ip == "8.8.8.8" || ip == "1.1.1.1" || ip == "9.9.9.9" || ip == "8.8.4.4" ||
        ip == "1.0.0.1") {
      return {{53, "tcp", "domain", ""},
              {443, "tcp", "https", ""},
              {853, "tcp", "domain-s", ""},
              {53, "udp", "domain", ""}};
    }
    return {{80, "tcp", "http", "nginx"}, {443, "tcp", "https", "nginx"}};
  }
  return {};
}

bool isTypeKnown(const std::string& type) {
  static const std::vector<std::string> types = {"A",  "AAAA", "CNAME", "MX", "TXT",
                                                 "NS", "SOA",  "PTR",   "SRV"};
  return std::find(types.begin(), types.end(), type) != types.end();
}
}  // namespace

void checkTarget(const std::string& host, const char* what) {
  bool ok = !host.empty() && host.size() <= 253 && host[0] != '-' &&
            std::all_of(host.begin(), host.end(), [](unsigned char c) {
              return std::isalnum(c) || c == '.' || c == '-' || c == ':' || c == '_';
            });
  if (!ok) throw HttpError{400, std::string("Not a valid ") + what + " name or address."};
}

DiagnosticTools::~DiagnosticTools() {
  for (auto id : timers_)
    agent_.clock().cancel(id);
}

void DiagnosticTools::registerRoutes(Router& router) {
  auto target = [](const Json& body) {
    std::string host = requireText(body, "host");
    checkTarget(host);
    return host;
  };
  router.addAsync("POST", "/api/v1/diagnostics/ping", Access::session,
                  [=, this](const Request& r, Reply reply) {
                    std::string host = target(requireBody(r));
                    run(reply, [=, this] { return ping(host); });
                  });
  router.addAsync("POST", "/api/v1/diagnostics/traceroute", Access::session,
                  [=, this](const Request& r, Reply reply) {
                    std::string host = target(requireBody(r));
                    run(reply, [=, this] { return traceroute(host); });
                  });
  router.addAsync("POST", "/api/v1/diagnostics/dig", Access::session,
                  [=, this](const Request& r, Reply reply) {
                    Json body = requireBody(r);
                    std::string host = target(body);
                    std::string type = optionalText(body, "type", "A");
                    for (auto& c : type)
                      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                    if (!isTypeKnown(type)) throw HttpError{400, "Unknown record type."};
                    std::string server = optionalText(body, "server");
                    if (!server.empty()) checkTarget(server, "DNS server");
                    run(reply, [=, this] { return dig(host, type, server); });
                  });
  router.addAsync("POST", "/api/v1/diagnostics/nmap", Access::admin,
                  [=, this](const Request& r, Reply reply) {
                    Json body = requireBody(r);
                    std::string host = target(body);
                    NmapOptions o{flag(body, "syn_scan", true), flag(body, "full_tcp", false),
                                  flag(body, "udp_scan", false), flag(body, "os_detect", false),
                                  flag(body, "fast_timing", false)};
                    if (!o.synScan && !o.fullTcp && !o.udpScan && !o.osDetect) {
                      throw HttpError{400, "Choose at least one kind of scan."};
                    }
                    run(reply, [=, this] { return nmap(host, o); });
                  });
  router.addAsync("POST", "/api/v1/diagnostics/tcpdump", Access::admin,
                  [=, this](const Request& r, Reply reply) {
                    Json body = requireBody(r);
                    std::string device = requireText(body, "interface");
                    if (device != "any" && !sim_.network().byDevice(device))
                      throw HttpError{400, "No such interface."};
                    std::string filter = optionalText(body, "filter");
                    if (filter.size() > 256) throw HttpError{400, "The filter is too long."};
                    int packets = integer(body, "packet_count", 200, 1, 100000);
                    int secs = integer(body, "duration_sec", 10, 1, 12);
                    run(reply, [=, this] { return tcpdump(device, filter, packets, secs); });
                  });
  router.addAsync("POST", "/api/v1/diagnostics/arp", Access::session,
                  [this](const Request&, Reply reply) { run(reply, [this] { return arp(); }); });
}

void DiagnosticTools::run(const Reply& reply, const std::function<ToolOutput()>& tool) {
  if (timers_.size() >= kMaxToolRuns)
    throw HttpError{429, "Too many tools are running; try again shortly."};
  ToolOutput out = tool();
  Json answer = {{"output", out.text}};
  if (out.duration <= Millis(0)) {
    reply(Response::json(answer));
    return;
  }
  auto id = std::make_shared<Clock::TimerId>(0);
  *id = agent_.clock().startOnce(out.duration, [this, id, reply, answer] {
    timers_.erase(*id);
    reply(Response::json(answer));
  });
  timers_.insert(*id);
}

std::string DiagnosticTools::resolve(const std::string& host) {
  if (parseIpv4(host) || host.find(':') != std::string::npos) return host;
  std::string name = lower(host);
  if (!name.empty() && name.back() == '.') name.pop_back();
  if (name == "localhost") return "127.0.0.1";
  const Json& doc = agent_.config().running();
  const Json& dns = doc.value("dns", Json::object());
  std::string domain = dns.is_object() ? dns.value("local_domain", "") : "";
  if (dns.is_object()) {
    for (const auto& r : dns.value("static_records", Json::array())) {
      if (r.is_object() && lower(r.value("hostname", "")) == name) return r.value("ip", "");
    }
  }
  for (const auto& h : sim_.network().hosts) {
    if (h.hostname.empty()) continue;
    if (name == h.hostname || (!domain.empty() && name == h.hostname + "." + domain)) return h.ip;
  }
  auto endsWith = [&](const char* tail) {
    std::string t = tail;
    return name.size() > t.size() && name.compare(name.size() - t.size(), t.size(), t) == 0;
  };
  if (endsWith(".invalid") || endsWith(".local") || endsWith(".test") ||
      (!domain.empty() && endsWith(("." + domain).c_str())) ||
      name.find('.') == std::string::npos) {
    return "";
  }
  Rng rng(sim_.hash({hashText("dns"), hashText(name)}));
  return publicAddress(rng);
}

std::string DiagnosticTools::reverseName(const std::string& ip) {
  if (const SimHost* h = sim_.network().hostByIp(ip); h && !h->hostname.empty()) {
    const Json& dns = agent_.config().running().value("dns", Json::object());
    std::string domain = dns.is_object() ? dns.value("local_domain", "lan") : "lan";
    return h->hostname + "." + (domain.empty() ? "lan" : domain);
  }
  std::string dashed = ip;
  std::replace(dashed.begin(), dashed.end(), '.', '-');
  return "host-" + dashed + ".customer.isp.example";
}

ToolOutput DiagnosticTools::ping(const std::string& host) {
  std::string ip = resolve(host);
  if (ip.empty()) return {"ping: " + host + ": Name or service not known\n", Millis(40)};
  const SimNetwork& net = sim_.network();
  TimePoint now = sim_.now();
  const SimHost* h = net.hostByIp(ip);
  const SimInterface* local = net.interfaceFor(ip);
  bool own =
      ip == "127.0.0.1" || std::any_of(net.interfaces.begin(), net.interfaces.end(),
                                       [&](const SimInterface& i) { return i.address == ip; });
  Rng rng(sim_.hash({hashText("ping"), hashText(ip), static_cast<std::uint64_t>(seconds(now))}));
  std::ostringstream out;
  out << "PING " << host << " (" << ip << ") 56(84) bytes of data.\n";
  bool inside = local && !local->wan;
  bool up = own || (h ? h->onlineAt(now) : !inside);
  if (!inside && !own && Rng(sim_.hash({hashText("icmp"), hashText(ip)})).chance(0.1)) up = false;
  double base = own      ? 0.03
                : inside ? 0.25 + 0.6 * rng.uniform()
                         : 4 + 40 * Rng(sim_.hash({hashText("rtt"), hashText(ip)})).uniform();
  int ttl =
      own || inside ? 64 : 50 + static_cast<int>(sim_.hash({hashText("ttl"), hashText(ip)}) % 70);
  std::vector<double> times;
  for (int seq = 1; seq <= 4; ++seq) {
    if (!up) {
      if (inside)
        out << "From " << local->address << " icmp_seq=" << seq
            << " Destination Host Unreachable\n";
      continue;
    }
    double t = base * (0.9 + 0.25 * rng.uniform());
    times.push_back(t);
    out << "64 bytes from " << ip << ": icmp_seq=" << seq << " ttl=" << ttl
        << " time=" << fixed(t, t < 10 ? 3 : 1) << " ms\n";
  }
  out << "\n--- " << host << " ping statistics ---\n";
  int received = static_cast<int>(times.size());
  out << "4 packets transmitted, " << received << " received, "
      << (inside && !up ? "+4 errors, " : "") << (4 - received) * 25
      << "% packet loss, time 3004ms\n";
  if (received > 0) {
    double mn = *std::min_element(times.begin(), times.end()),
           mx = *std::max_element(times.begin(), times.end());
    double avg = 0;
    for (double t : times)
      avg += t / received;
    double dev = 0;
    for (double t : times)
      dev += (t - avg) * (t - avg) / received;
    out << "rtt min/avg/max/mdev = " << fixed(mn, 3) << "/" << fixed(avg, 3) << "/" << fixed(mx, 3)
        << "/" << fixed(std::sqrt(dev), 3) << " ms\n";
  }
  return {out.str(), Millis(3100)};
}

ToolOutput DiagnosticTools::traceroute(const std::string& host) {
  std::string ip = resolve(host);
  if (ip.empty())
    return {host + ": Name or service not known\nCannot handle \"host\" cmdline arg `" + host +
                "' on position 1 (argc 1)\n",
            Millis(40)};
  const SimNetwork& net = sim_.network();
  std::ostringstream out;
  out << "traceroute to " << host << " (" << ip << "), 15 hops max, 60 byte packets\n";
  Rng rng(sim_.hash({hashText("trace"), hashText(ip)}));
  Rng jitter(
      sim_.hash({hashText("trace"), hashText(ip), static_cast<std::uint64_t>(sim_.nowSeconds())}));
  auto line = [&](int hop, const std::string& name, const std::string& addr, double ms) {
    out << (hop < 10 ? " " : "") << hop << "  " << name << " (" << addr << ")";
    for (int k = 0; k < 3; ++k)
      out << "  " << fixed(ms * (0.92 + 0.2 * jitter.uniform()), 3) << " ms";
    out << "\n";
  };
  const SimInterface* local = net.interfaceFor(ip);
  if (local && !local->wan) {
    const SimHost* h = net.hostByIp(ip);
    if (h && !h->onlineAt(sim_.now())) {
      out << " 1  " << local->address << " (" << local->address
          << ")  3071.122 ms !H  3071.086 ms !H  3071.070 ms !H\n";
    } else {
      line(1, reverseName(ip), ip, 0.4);
    }
    return {out.str(), Millis(1200)};
  }
  const SimInterface* wan = net.wan();
  std::string gateway = wan && !wan->gateway.empty() ? wan->gateway : "198.51.100.1";
  line(1, gateway, gateway, 0.9);
  int hops = rng.range(4, 10);
  double ms = 2;
  for (int hop = 2; hop < hops; ++hop) {
    ms += 1 + 4 * rng.uniform();
    if (rng.chance(0.12)) {
      out << (hop < 10 ? " " : "") << hop << "  * * *\n";
      continue;
    }
    std::string addr = publicAddress(rng);
    line(hop,
         hop < 4 ? "ae" + std::to_string(hop) + "-10.cr" + std::to_string(hop) + ".sto.isp.example"
                 : addr,
         addr, ms);
  }
  line(hops, host, ip, ms + 2 + 6 * rng.uniform());
  return {out.str(), Millis(1500 + 400 * hops)};
}

ToolOutput DiagnosticTools::dig(const std::string& host, const std::string& type,
                                const std::string& server) {
  const Json& doc = agent_.config().running();
  const Json& dns = doc.value("dns", Json::object());
  std::string name = lower(host);
  if (!name.empty() && name.back() == '.') name.pop_back();
  std::string fqdn = name + ".";
  Rng rng(sim_.hash({hashText("dig"), hashText(name), hashText(type),
                     static_cast<std::uint64_t>(sim_.nowSeconds())}));
  std::vector<std::string> answers;
  std::string status = "NOERROR";
  std::string question = fqdn;
  bool blocked = false;
  if (dns.is_object()) {
    for (const auto& d : dns.value("custom_blocked_domains", Json::array())) {
      if (d.is_string() &&
          (name == d.get<std::string>() || (name.size() > d.get<std::string>().size() &&
                                            name.ends_with("." + d.get<std::string>())))) {
        blocked = true;
      }
    }
  }
  auto record = [&](const std::string& owner, int ttl, const std::string& rtype,
                    const std::string& data) {
    std::string pad = owner.size() < 24 ? std::string(24 - owner.size(), ' ') : " ";
    answers.push_back(owner + pad + std::to_string(ttl) + "\tIN\t" + rtype + "\t" + data);
  };
  std::string ip = resolve(host);
  std::string base = name;
  if (std::count(base.begin(), base.end(), '.') > 1) base = base.substr(base.find('.') + 1);
  if (type == "PTR") {
    if (auto v4 = parseIpv4(name)) {
      question = std::to_string(*v4 & 255) + "." + std::to_string((*v4 >> 8) & 255) + "." +
                 std::to_string((*v4 >> 16) & 255) + "." + std::to_string(*v4 >> 24) +
                 ".in-addr.arpa.";
      record(question, 3600, "PTR", reverseName(name) + ".");
    } else {
      status = "NXDOMAIN";
    }
  } else if (blocked) {
    record(fqdn, 3600, type == "AAAA" ? "AAAA" : "A", type == "AAAA" ? "::" : "0.0.0.0");
  } else if (ip.empty()) {
    status = "NXDOMAIN";
  } else if (type == "A") {
    if (name.rfind("www.", 0) == 0) {
      record(fqdn, 300, "CNAME", name.substr(4) + ".");
      record(name.substr(4) + ".", 300, "A", ip);
    } else {
      record(fqdn, 300, "A", ip);
      if (!sim_.network().hostByIp(ip) && rng.chance(0.4))
        record(fqdn, 300, "A", publicAddress(rng));
    }
  } else if (type == "AAAA") {
    if (!sim_.network().hostByIp(ip)) {
      char v6[64];
      std::uint64_t h = sim_.hash({hashText("aaaa"), hashText(name)});
      std::snprintf(v6, sizeof v6, "2a02:26f0:%x:%x::%x", static_cast<unsigned>(h & 0xfff),
                    static_cast<unsigned>((h >> 12) & 0xffff),
                    static_cast<unsigned>((h >> 28) & 0xffff));
      record(fqdn, 300, "AAAA", v6);
    }
  } else if (type == "CNAME") {
    if (name.rfind("www.", 0) == 0) record(fqdn, 300, "CNAME", name.substr(4) + ".");
  } else if (type == "MX") {
    record(fqdn, 3600, "MX", "10 mx1." + base + ".");
    record(fqdn, 3600, "MX", "20 mx2." + base + ".");
  } else if (type == "TXT") {
    record(fqdn, 3600, "TXT", "\"v=spf1 include:_spf." + base + " ~all\"");
  } else if (type == "NS") {
    record(fqdn, 86400, "NS", "ns1." + base + ".");
    record(fqdn, 86400, "NS", "ns2." + base + ".");
  } else if (type == "SOA") {
    record(fqdn, 3600, "SOA",
           "ns1." + base + ". hostmaster." + base + ". 2025030901 7200 3600 1209600 3600");
  } else if (type == "SRV") {
    record(fqdn, 3600, "SRV", "0 5 5060 sip." + base + ".");
  }
  std::string resolver = server.empty() ? "127.0.0.1" : server;
  std::ostringstream out;
  out << "\n; <<>> DiG 9.18.28-1~deb12u2-Debian <<>> " << (server.empty() ? "" : "@" + server + " ")
      << host << " " << type
      << "\n;; global options: +cmd\n;; Got answer:\n;; ->>HEADER<<- opcode: QUERY, status: "
      << status << ", id: " << rng.range(1000, 65535)
      << "\n;; flags: qr rd ra; QUERY: 1, ANSWER: " << answers.size()
      << ", AUTHORITY: 0, ADDITIONAL: 1\n\n;; OPT PSEUDOSECTION:\n; EDNS: version: 0, flags:; udp: "
         "1232\n"
      << ";; QUESTION SECTION:\n;" << question << "\t\tIN\t" << type << "\n";
  if (!answers.empty()) {
    out << "\n;; ANSWER SECTION:\n";
    for (const auto& a : answers)
      out << a << "\n";
  }
  int queryMs = server.empty() && rng.chance(0.5) ? 0 : rng.range(4, 38);
  out << "\n;; Query time: " << queryMs << " msec\n;; SERVER: " << resolver << "#53(" << resolver
      << ") (UDP)\n"
      << ";; WHEN: " << sim_.format(sim_.now(), "%a %b %d %H:%M:%S %Z %Y")
      << "\n;; MSG SIZE  rcvd: " << 40 + 16 * answers.size() + name.size() << "\n\n";
  return {out.str(), Millis(60 + queryMs)};
}

ToolOutput DiagnosticTools::nmap(const std::string& host, const NmapOptions& o) {
  std::ostringstream out;
  TimePoint now = sim_.now();
  out << "Starting Nmap 7.93 ( https://nmap.org ) at " << sim_.format(now, "%Y-%m-%d %H:%M %Z")
      << "\n";
  std::string ip = resolve(host);
  double secs =
      (o.synScan ? 3.0 : 1.0) + (o.fullTcp ? 9 : 0) + (o.udpScan ? 12 : 0) + (o.osDetect ? 2 : 0);
  if (o.fastTiming) secs *= 0.5;
  Rng rng(sim_.hash({hashText("nmap"), hashText(ip), static_cast<std::uint64_t>(seconds(now))}));
  secs *= 0.9 + 0.2 * rng.uniform();
  if (ip.empty()) {
    out << "Failed to resolve \"" << host
        << "\".\nWARNING: No targets were specified, so 0 hosts scanned.\n"
        << "Nmap done: 0 IP addresses (0 hosts up) scanned in 0.04 seconds\n";
    return {out.str(), Millis(60)};
  }
  const SimNetwork& net = sim_.network();
  const SimHost* h = net.hostByIp(ip);
  const SimInterface* local = net.interfaceFor(ip);
  bool own = std::any_of(net.interfaces.begin(), net.interfaces.end(),
                         [&](const SimInterface& i) { return i.address == ip; });
  bool inside = local && !local->wan;
  bool up = own || (h ? h->onlineAt(now) : !inside);
  std::string shown = host == ip ? ip : host + " (" + ip + ")";
  if (!up) {
    out << "Note: Host seems down. If it is really up, but blocking our ping probes, try -Pn\n"
        << "Nmap done: 1 IP address (0 hosts up) scanned in " << fixed(secs, 2) << " seconds\n";
    return {out.str(), Millis(static_cast<long long>(secs * 1000))};
  }
  out << "Nmap scan report for " << shown << "\nHost is up ("
      << fixed(inside || own ? 0.0004 : 0.012, 5) << "s latency).\n";
  std::vector<Port> ports = portsFor(h ? h->role : "", h ? h->hostname : "", own, ip);
  std::vector<Port> shownPorts;
  for (const auto& p : ports) {
    bool tcp = std::string(p.proto) == "tcp";
    if ((tcp && (o.synScan || o.fullTcp)) || (!tcp && o.udpScan)) shownPorts.push_back(p);
  }
  int scanned = (o.synScan || o.fullTcp) ? (o.fullTcp ? 65535 : 1000) : 0;
  int tcpOpen =
      static_cast<int>(std::count_if(shownPorts.begin(), shownPorts.end(),
                                     [](const Port& p) { return std::string(p.proto) == "tcp"; }));
  if (scanned > 0) {
    if (tcpOpen == 0) {
      out << "All " << scanned << " scanned ports on " << shown << " are in ignored states.\n"
          << "Not shown: " << scanned
          << (inside ? " closed tcp ports (reset)\n" : " filtered tcp ports (no-response)\n");
    } else {
      out << "Not shown: " << scanned - tcpOpen
          << (inside || own ? " closed tcp ports (reset)\n"
                            : " filtered tcp ports (no-response)\n");
    }
  }
  if (!shownPorts.empty()) {
    out << (o.fullTcp ? "PORT      STATE         SERVICE        VERSION\n"
                      : "PORT      STATE         SERVICE\n");
    for (const auto& p : shownPorts) {
      std::string col = std::to_string(p.number) + "/" + p.proto;
      std::string state = std::string(p.proto) == "udp" ? "open|filtered" : "open";
      col.resize(std::max<std::size_t>(col.size() + 1, 10), ' ');
      state.resize(14, ' ');
      std::string service = p.service;
      if (o.fullTcp) service.resize(15, ' ');
      out << col << state << service << (o.fullTcp ? p.version : "") << "\n";
    }
  }
  if (inside && h)
    out << "MAC Address: " << upperMac(h->mac) << " ("
        << (h->vendor.empty() ? "Unknown" : h->vendor) << ")\n";
  if (o.osDetect) {
    if (own || (h && (h->role == "server" || h->role == "nas"))) {
      out << "Device type: general purpose\nRunning: Linux 5.X|6.X\nOS details: Linux 5.4 - 6.1\n";
    } else if (h && (h->role == "printer" || h->role == "camera" || h->role == "smarthome" ||
                     h->role == "thermostat")) {
      out << "Device type: specialized\nRunning: Linux 3.X|4.X\nOS details: embedded Linux 3.2 - "
             "4.14\n";
    } else {
      out << "Too many fingerprints match this host to give specific OS details\n";
    }
    out << "Network Distance: " << (inside || own ? 1 : 9) << " hop" << (inside || own ? "" : "s")
        << "\n";
  }
  out << "\nNmap done: 1 IP address (1 host up) scanned in " << fixed(secs, 2) << " seconds\n";
  return {out.str(), Millis(static_cast<long long>(secs * 1000))};
}

namespace {
struct Packet {
  TimePoint at;
  bool v6 = false;
  std::string proto;  // "tcp", "udp", "icmp", "arp"
  std::string src, dst;
  int sport = 0, dport = 0;
  int length = 0;
};

struct Term {
  bool negate = false;
  std::string kind;  // "proto", "ip", "ip6", "host", "port", "net"
  std::string dir;   // "", "src", "dst"
  std::string value;
};

// A small part of the capture filter language: protocols, [src|dst] host/port/net, "not",
// joined by "and". None for anything else.
std::optional<std::vector<Term>> parseFilter(const std::string& text) {
  std::istringstream in(lower(text));
  std::vector<std::string> tokens;
  for (std::string t; in >> t;)
    tokens.push_back(t);
  std::vector<Term> terms;
  for (std::size_t i = 0; i < tokens.size();) {
    Term term;
    if (tokens[i] == "and" || tokens[i] == "&&") {
      if (terms.empty()) return std::nullopt;
      ++i;
      continue;
    }
    while (i < tokens.size() && (tokens[i] == "not" || tokens[i] == "!")) {
      term.negate = !term.negate;
      ++i;
    }
    if (i >= tokens.size()) return std::nullopt;
    std::string t = tokens[i++];
    if (t == "tcp" || t == "udp" || t == "icmp" || t == "arp") {
      term.kind = "proto";
      term.value = t;
    } else if (t == "ip" || t == "ip6") {
      term.kind = t;
    } else {
      if (t == "src" || t == "dst") {
        term.dir = t;
        if (i >= tokens.size()) return std::nullopt;
        t = tokens[i++];
      }
      if ((t != "host" && t != "port" && t != "net") || i >= tokens.size()) return std::nullopt;
      term.kind = t;
      term.value = tokens[i++];
      if (t == "port" && term.value.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
      if (t == "net" && !parseCidr(term.value)) return std::nullopt;
    }
    terms.push_back(term);
  }
  return terms;
}

bool matches(const Packet& p, const std::vector<Term>& terms) {
  for (const auto& t : terms) {
    bool hit = false;
    auto side = [&](const std::function<bool(const std::string&, int)>& test) {
      return (t.dir != "dst" && test(p.src, p.sport)) || (t.dir != "src" && test(p.dst, p.dport));
    };
    if (t.kind == "proto")
      hit = p.proto == t.value;
    else if (t.kind == "ip")
      hit = !p.v6 && p.proto != "arp";
    else if (t.kind == "ip6")
      hit = p.v6;
    else if (t.kind == "host")
      hit = side([&](const std::string& a, int) { return a == t.value; });
    else if (t.kind == "port") {
      int port = std::stoi(t.value);
      hit = (p.proto == "tcp" || p.proto == "udp") &&
            side([&](const std::string&, int n) { return n == port; });
    } else if (t.kind == "net") {
      auto cidr = parseCidr(t.value);
      std::uint32_t mask = cidr->second == 0 ? 0 : 0xFFFFFFFFu << (32 - cidr->second);
      hit = side([&](const std::string& a, int) {
        auto ip = parseIpv4(a);
        return ip && (*ip & mask) == cidr->first;
      });
    }
    if (hit == t.negate) return false;
  }
  return true;
}
}  // namespace

ToolOutput DiagnosticTools::tcpdump(const std::string& device, const std::string& filter,
                                    int packets, int secs) {
  std::ostringstream out;
  auto terms = parseFilter(filter);
  if (!terms) return {"tcpdump: can't parse filter expression: syntax error\n", Millis(30)};
  const SimNetwork& net = sim_.network();
  const SimInterface* iface = net.byDevice(device);
  bool wanSide = iface && iface->wan;
  std::vector<const SimHost*> hosts;
  TimePoint start = sim_.now();
  double rate = 0;
  for (const auto& h : net.hosts) {
    const SimInterface* at = net.byDevice(h.device);
    bool here = device == "any" || wanSide || h.device == device || (at && at->parent == device);
    if (!here || !h.onlineAt(start)) continue;
    hosts.push_back(&h);
    rate += (h.rx.rate(seconds(start)) + h.tx.rate(seconds(start))) / 860;
  }
  double pps = std::clamp(rate, 20.0, 400.0);
  out << "tcpdump: verbose output suppressed, use -v[v]... for full protocol decode\n"
      << "listening on " << device << ", link-type "
      << (device == "any" ? "LINUX_SLL2 (Linux cooked v2)" : "EN10MB (Ethernet)")
      << ", snapshot length 262144 bytes\n";
  std::string wanIp = net.wan() ? net.wan()->address : "";
  std::string fwIp = iface ? iface->address : wanIp;
  Rng rng(sim_.hash(
      {hashText("tcpdump"), hashText(device), static_cast<std::uint64_t>(seconds(start))}));
  int total = std::min(20000, static_cast<int>(pps * secs));
  int captured = 0, received = 0;
  double elapsed = secs;
  for (int k = 0; k < total && !hosts.empty(); ++k) {
    Packet p;
    double offset = (k + rng.uniform()) / pps;
    p.at = start + Millis(static_cast<long long>(offset * 1000));
    const SimHost* h = rng.pick(hosts);
    double kind = rng.uniform();
    std::string remote = rng.chance(0.08) ? fwIp : publicAddress(rng);
    std::string local = wanSide ? wanIp : h->ip;
    p.v6 = !wanSide && !h->ipv6.empty() && rng.chance(0.12);
    if (p.v6) {
      local = h->ipv6;
      remote = "2a00:1450:400f:80d::" + std::to_string(rng.range(200, 299));
    }
    if (kind < 0.02) {
      p.proto = "arp";
      p.src = h->ip;
      p.dst = fwIp;
      p.v6 = false;
    } else {
      bool outgoing = rng.chance(0.4);
      p.src = outgoing ? local : remote;
      p.dst = outgoing ? remote : local;
      int service = kind < 0.72   ? (rng.chance(0.8) ? 443 : 80)
                    : kind < 0.8  ? 53
                    : kind < 0.9  ? 443
                    : kind < 0.95 ? 123
                                  : 0;
      p.proto = kind < 0.72 ? "tcp" : kind < 0.95 ? "udp" : "icmp";
      int ephemeral = rng.range(32768, 60999);
      if (p.proto != "icmp") {
        p.sport = outgoing ? ephemeral : service;
        p.dport = outgoing ? service : ephemeral;
      }
      p.length =
          p.proto == "tcp" ? (rng.chance(0.3) ? 0 : rng.range(52, 1448)) : rng.range(40, 1200);
    }
    ++received;
    if (!matches(p, *terms)) continue;
    ++captured;
    std::string stamp = sim_.format(p.at, "%H:%M:%S");
    char micros[16];
    std::snprintf(
        micros, sizeof micros, ".%06lld",
        static_cast<long long>(
            std::chrono::duration_cast<std::chrono::microseconds>(p.at.time_since_epoch()).count() %
            1000000));
    out << stamp << micros << " ";
    std::string fam = p.v6 ? "IP6 " : "IP ";
    if (p.proto == "arp") {
      out << "ARP, Request who-has " << p.dst << " tell " << p.src << ", length 28\n";
    } else if (p.proto == "icmp") {
      out << fam << p.src << " > " << p.dst << ": ICMP echo "
          << (p.src == local ? "request" : "reply") << ", id " << rng.range(1, 9999) << ", seq "
          << rng.range(1, 60) << ", length 64\n";
    } else if (p.proto == "udp") {
      out << fam << p.src << "." << p.sport << " > " << p.dst << "." << p.dport << ": UDP, length "
          << p.length << "\n";
    } else {
      static const char* flags[] = {"[.]", "[P.]", "[S]", "[S.]", "[F.]"};
      out << fam << p.src << "." << p.sport << " > " << p.dst << "." << p.dport << ": Flags "
          << flags[rng.range(0, 4) % 5] << ", seq " << rng.range(1, 900000) << ", ack "
          << rng.range(1, 900000) << ", win " << rng.range(200, 2048) << ", length " << p.length
          << "\n";
    }
    if (captured >= packets) {
      elapsed = offset;
      break;
    }
  }
  out << captured << " packet" << (captured == 1 ? "" : "s") << " captured\n"
      << received << " packet" << (received == 1 ? "" : "s")
      << " received by filter\n0 packets dropped by kernel\n";
  return {out.str(), Millis(static_cast<long long>(std::max(0.05, elapsed) * 1000))};
}

ToolOutput DiagnosticTools::arp() {
  const SimNetwork& net = sim_.network();
  TimePoint now = sim_.now();
  std::ostringstream out;
  static const char* states[] = {"REACHABLE", "REACHABLE", "STALE", "DELAY", "STALE"};
  for (const auto& h : net.hosts) {
    Rng rng(sim_.hash(
        {hashText("neigh"), hashText(h.mac), static_cast<std::uint64_t>(seconds(now) / 30)}));
    if (h.onlineAt(now)) {
      out << h.ip << " dev " << h.device << " lladdr " << h.mac << " " << states[rng.range(0, 4)]
          << "\n";
    } else if (h.leftAt && now - *h.leftAt < std::chrono::hours(6)) {
      out << h.ip << " dev " << h.device << " FAILED\n";
    }
  }
  if (const SimInterface* wan = net.wan(); wan && !wan->gateway.empty()) {
    out << wan->gateway << " dev " << wan->device << " lladdr " << net.gatewayMac << " REACHABLE\n";
  }
  return {out.str(), Millis(0)};
}

}  // namespace velmora::agent
