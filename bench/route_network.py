#!/usr/bin/env python3
"""Writes a generated network into a data directory: Hopwatch.STN with N stations and
Hopwatch.LNK with L connections (a random tree plus random chords), and prints the request
words the route benchmark uses: start, destination (the pair farthest apart in hops found by
a double sweep, with a route of fewer than 30 stations), 15 not-via items, and a prefix.

usage: route_network.py DIR [STATIONS [CONNECTIONS [SEED]]]
"""
import collections
import random
import sys


def main():
    out = sys.argv[1]
    n = int(sys.argv[2]) if len(sys.argv) > 2 else 2500
    links = int(sys.argv[3]) if len(sys.argv) > 3 else 3500
    rng = random.Random(int(sys.argv[4]) if len(sys.argv) > 4 else 4711)
    calls = ["QQ%04d" % i for i in range(n)]
    letters = "ABCDEFGHIJKLMNOPQRSTUVWX"
    with open(out + "/Hopwatch.STN", "w", newline="") as f:
        for c in calls:
            loc = "J" + rng.choice("NO") + str(rng.randint(2, 8)) + str(rng.randint(0, 9)) + \
                rng.choice(letters) + rng.choice(letters)
            typ = rng.choice(["DI", "DI", "DI", "LN", "GW"])
            f.write("%s,1,OK,9901,%s,FN,TN,438.200,1200,QQ0XY,%s,Ort %s,generiert\r\n"
                    % (c, typ, loc, c))
    edges = set()
    for i in range(1, n):  # a random tree, shallow enough for short routes
        edges.add((rng.randrange(max(0, i // 3), i) if i > 3 else 0, i))
    while len(edges) < links:
        a, b = rng.randrange(n), rng.randrange(n)
        if a != b and (a, b) not in edges and (b, a) not in edges:
            edges.add((a, b))
    adj = collections.defaultdict(list)
    with open(out + "/Hopwatch.LNK", "w", newline="") as f:
        for a, b in sorted(edges):
            status = rng.choice(["OK", "OK", "OK", "TE", "IS"])
            baud = rng.choice([1200, 2400, 9600, 19200, 76800])
            f.write("%s,%s,%s,9902,%d\r\n" % (calls[a], calls[b], status, baud))
            adj[a].append(b)
            adj[b].append(a)

    def bfs(s):
        dist = {s: 0}
        queue = collections.deque([s])
        while queue:
            u = queue.popleft()
            for w in adj[u]:
                if w not in dist:
                    dist[w] = dist[u] + 1
                    queue.append(w)
        return dist

    first = bfs(0)
    a = max(first, key=first.get)
    from_a = bfs(a)
    # The farthest station whose hop distance leaves room for a reported route.
    b = max((s for s in from_a if from_a[s] <= 20), key=from_a.get)
    others = [i for i in range(n) if i not in (a, b)]
    items = [calls[i] for i in rng.sample(others, 10)]
    chords = [e for e in sorted(edges) if a not in e and b not in e]
    items += ["%s/%s" % (calls[x], calls[y]) for x, y in rng.sample(chords, 5)]
    prefix = calls[b][:4]
    print(calls[a], calls[b], " ".join(items), prefix, sep="\n")


if __name__ == "__main__":
    main()
