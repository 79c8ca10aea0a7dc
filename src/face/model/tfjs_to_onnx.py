#!/usr/bin/env python3
"""Writes a TensorFlow.js graph model of the small convolutional kind (the
face-mesh and iris landmark networks) as an ONNX file that OpenCV's dnn reads.

Usage: tfjs_to_onnx.py MODEL.json OUT.onnx

Only the operations those networks use are known; any other stops the
conversion. The ONNX graph takes NCHW input (1 x 3 x H x W), so convolution
weights are turned from HWIO to OIHW and channel axes from 3 to 1. Standard
library only, and byte-for-byte deterministic, so the result's SHA-256 can
be recorded.
"""
import base64
import json
import os
import struct
import sys


def fail(message):
    sys.stderr.write("tfjs_to_onnx: %s\n" % message)
    sys.exit(1)


# --- Protocol buffer writing (only what ONNX's messages need) ---------------
def varint(n):
    out = bytearray()
    n &= (1 << 64) - 1
    while True:
        b = n & 0x7F
        n >>= 7
        if n:
            out.append(b | 0x80)
        else:
            out.append(b)
            return bytes(out)


def field_varint(num, value):
    return varint(num << 3) + varint(value)


def field_bytes(num, data):
    if isinstance(data, str):
        data = data.encode()
    return varint((num << 3) | 2) + varint(len(data)) + data


def field_float(num, value):
    return varint((num << 3) | 5) + struct.pack("<f", value)


def tensor_proto(name, dims, data_type, raw):  # FLOAT = 1, INT64 = 7
    out = b"".join(field_varint(1, d) for d in dims)
    return out + field_varint(2, data_type) + field_bytes(8, name) + field_bytes(9, raw)


def attribute(name, value):
    out = field_bytes(1, name)
    if isinstance(value, float):
        return out + field_float(2, value) + field_varint(20, 1)
    if isinstance(value, int):
        return out + field_varint(3, value) + field_varint(20, 2)
    if isinstance(value, list):
        return out + b"".join(field_varint(8, v) for v in value) + field_varint(20, 7)
    fail("attribute %s of an unknown kind" % name)


def node_proto(op, inputs, outputs, name, attrs=()):
    out = b"".join(field_bytes(1, i) for i in inputs)
    out += b"".join(field_bytes(2, o) for o in outputs)
    out += field_bytes(3, name) + field_bytes(4, op)
    return out + b"".join(field_bytes(5, attribute(k, v)) for k, v in attrs)


def value_info(name, dims):
    shape = b"".join(field_bytes(1, field_varint(1, d)) for d in dims)
    tensor_type = field_varint(1, 1) + field_bytes(2, shape)
    return field_bytes(1, name) + field_bytes(2, field_bytes(1, tensor_type))


# --- The TensorFlow.js model -------------------------------------------------
def read_weights(model_path, manifest):
    folder = os.path.dirname(model_path)
    blob = b""
    for group in manifest:
        for path in group["paths"]:
            if os.path.basename(path) != path:
                fail("weights path %r leaves the model's folder" % path)
            with open(os.path.join(folder, path), "rb") as f:
                blob += f.read()
    weights, at = {}, 0
    for group in manifest:
        for w in group["weights"]:
            count = 1
            for d in w["shape"]:
                count *= int(d)
            stored = (w.get("quantization") or {}).get("dtype", w["dtype"])
            size = {"float32": 4, "int32": 4, "float16": 2}.get(stored)
            if size is None:
                fail("weights of type %s" % stored)
            chunk = blob[at:at + count * size]
            if len(chunk) != count * size:
                fail("weights file shorter than its manifest")
            at += count * size
            fmt = {"float32": "f", "int32": "i", "float16": "e"}[stored]
            weights[w["name"]] = ([int(d) for d in w["shape"]], list(struct.unpack("<%d%s" % (count, fmt), chunk)))
    return weights


def attr_ints(node, key):
    return [int(v) for v in node["attr"][key]["list"].get("i", [])]


def attr_text(node, key):
    return base64.b64decode(node["attr"][key]["s"]).decode()


def same_pads(size, kernel, stride):
    out = (size + stride - 1) // stride
    total = max((out - 1) * stride + kernel - size, 0)
    return total // 2, total - total // 2, out


def floats(values):
    return struct.pack("<%df" % len(values), *values)


def convert(model_path, out_path):
    with open(model_path) as f:
        model = json.load(f)
    weights = read_weights(model_path, model["weightsManifest"])
    nodes = model["modelTopology"]["node"]
    consts = {}
    for n in nodes:
        if n["op"] == "Const":
            if n["name"] not in weights:
                fail("constant %s has no weights" % n["name"])
            consts[n["name"]] = weights[n["name"]]

    def ref(name):
        return name.split(":")[0]

    shapes = {}  # tensor -> [C, H, W]
    alias = {}
    onnx_nodes, initializers = [], []

    def tensor(name):
        name = ref(name)
        while name in alias:
            name = alias[name]
        if name not in shapes:
            fail("tensor %s comes before its producer" % name)
        return name

    def add_init(name, dims, values):
        initializers.append(tensor_proto(name, dims, 1, floats(values)))

    def conv_weights(name, depthwise):
        shape, values = consts[ref(name)]
        kh, kw, ci, co = shape
        if depthwise:  # H W C 1 -> C 1 H W
            dims = [ci * co, 1, kh, kw]
            out = [values[((y * kw + x) * ci + c) * co + m] for c in range(ci) for m in range(co)
                   for y in range(kh) for x in range(kw)]
        else:  # H W I O -> O I H W
            dims = [co, ci, kh, kw]
            out = [values[((y * kw + x) * ci + i) * co + o] for o in range(co) for i in range(ci)
                   for y in range(kh) for x in range(kw)]
        return dims, out

    def spatial(node, x, kernel):
        strides = attr_ints(node, "strides")
        c, h, w = shapes[x]
        if attr_text(node, "padding") == "SAME":
            t, b, oh = same_pads(h, kernel[0], strides[1])
            l, r, ow = same_pads(w, kernel[1], strides[2])
        else:
            t = b = l = r = 0
            oh = (h - kernel[0]) // strides[1] + 1
            ow = (w - kernel[1]) // strides[2] + 1
        return [t, l, b, r], strides[1:3], oh, ow

    for n in nodes:
        op, name = n["op"], n["name"]
        ins = n.get("input", [])
        if op == "Const":
            continue
        if op == "Placeholder":
            dims = [int(d["size"]) for d in n["attr"]["shape"]["shape"]["dim"]]
            shapes[name] = [dims[3], dims[1], dims[2]]
            input_name, input_shape = name, shapes[name]
        elif op in ("_FusedConv2D", "DepthwiseConv2dNative"):
            depthwise = op == "DepthwiseConv2dNative"
            x = tensor(ins[0])
            dims, values = conv_weights(ins[1], depthwise)
            add_init(name + "/W", dims, values)
            pads, strides, oh, ow = spatial(n, x, dims[2:])
            conv_inputs = [x, name + "/W"]
            fused = []
            if not depthwise:
                fused = [base64.b64decode(s).decode() for s in n["attr"]["fused_ops"]["list"]["s"]]
                if fused[:1] != ["BiasAdd"] or fused[1:] not in ([], ["Prelu"]):
                    fail("fused operations %s" % fused)
                add_init(name + "/B", [dims[0]], consts[ref(ins[2])][1])
                conv_inputs.append(name + "/B")
            elif attr_ints(n, "strides")[1] != attr_ints(n, "strides")[2] or dims[0] != shapes[x][0]:
                fail("depthwise convolution %s of an unknown kind" % name)
            if attr_ints(n, "dilations") != [1, 1, 1, 1]:
                fail("dilated convolution %s" % name)
            conv_out = name if not fused[1:] else name + "/conv"
            onnx_nodes.append(node_proto("Conv", conv_inputs, [conv_out], name + "/Conv", [
                ("kernel_shape", dims[2:]), ("strides", strides), ("pads", pads),
                ("group", shapes[x][0] if depthwise else 1)]))
            shapes[conv_out] = [dims[0], oh, ow]
            if fused[1:]:
                add_init(name + "/slope", [dims[0], 1, 1], consts[ref(ins[3])][1])
                onnx_nodes.append(node_proto("PRelu", [conv_out, name + "/slope"], [name], name + "/PRelu"))
                shapes[name] = shapes[conv_out]
        elif op == "Prelu":
            x = tensor(ins[0])
            add_init(name + "/slope", [shapes[x][0], 1, 1], consts[ref(ins[1])][1])
            onnx_nodes.append(node_proto("PRelu", [x, name + "/slope"], [name], name))
            shapes[name] = shapes[x]
        elif op == "AddV2":
            a, b = tensor(ins[0]), tensor(ins[1])
            if shapes[a] != shapes[b]:
                fail("addition of unequal shapes at %s" % name)
            onnx_nodes.append(node_proto("Add", [a, b], [name], name))
            shapes[name] = shapes[a]
        elif op == "MaxPool":
            x = tensor(ins[0])
            k = attr_ints(n, "ksize")
            pads, strides, oh, ow = spatial(n, x, k[1:3])
            onnx_nodes.append(node_proto("MaxPool", [x], [name], name, [
                ("kernel_shape", k[1:3]), ("strides", strides), ("pads", pads)]))
            shapes[name] = [shapes[x][0], oh, ow]
        elif op == "Pad":
            x = tensor(ins[0])
            p = consts[ref(ins[1])][1]  # [[n0, n1], [h0, h1], [w0, w1], [c0, c1]]
            if p[0] or p[1]:
                fail("padding of the batch at %s" % name)
            pads = [0, p[6], p[2], p[4], 0, p[7], p[3], p[5]]
            onnx_nodes.append(node_proto("Pad", [x], [name], name, [("pads", pads)]))
            c, h, w = shapes[x]
            shapes[name] = [c + p[6] + p[7], h + p[2] + p[3], w + p[4] + p[5]]
        elif op == "Sigmoid":
            x = tensor(ins[0])
            onnx_nodes.append(node_proto("Sigmoid", [x], [name], name))
            shapes[name] = shapes[x]
        elif op == "Reshape":
            x = tensor(ins[0])
            if shapes[x][1:] != [1, 1]:
                fail("reshape of a spatial tensor at %s" % name)
            onnx_nodes.append(node_proto("Flatten", [x], [name], name, [("axis", 1)]))
            shapes[name] = shapes[x]
        elif op == "ConcatV2":
            parts = [tensor(i) for i in ins[:-1]]
            axis = consts[ref(ins[-1])][1][0]
            if axis not in (3, -1) or any(shapes[p][1:] != shapes[parts[0]][1:] for p in parts):
                fail("concatenation other than of channels at %s" % name)
            onnx_nodes.append(node_proto("Concat", parts, [name], name, [("axis", 1)]))
            shapes[name] = [sum(shapes[p][0] for p in parts)] + shapes[parts[0]][1:]
        elif op == "Identity":
            alias[name] = tensor(ins[0])
        else:
            fail("operation %s (%s) is not known" % (op, name))

    outputs = sorted(n["name"] for n in nodes if n["op"] == "Identity" and n["name"].startswith("Identity"))
    renamed = []
    for o in outputs:  # the graph's outputs keep the model's own names
        src = tensor(o)
        onnx_nodes.append(node_proto("Identity", [src], [o], o + "/out"))
        renamed.append(value_info(o, [1, shapes[src][0] * shapes[src][1] * shapes[src][2]]))
    graph = b"".join(field_bytes(1, nd) for nd in onnx_nodes)
    graph += field_bytes(2, "landmarks")
    graph += b"".join(field_bytes(5, t) for t in initializers)
    graph += field_bytes(11, value_info(input_name, [1] + input_shape))
    graph += b"".join(field_bytes(12, v) for v in renamed)
    opset = field_bytes(1, "") + field_varint(2, 9)
    onnx = field_varint(1, 4) + field_bytes(2, "idsnap") + field_bytes(7, graph) + field_bytes(8, opset)
    with open(out_path + ".tmp", "wb") as f:
        f.write(onnx)
    os.replace(out_path + ".tmp", out_path)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        fail("usage: tfjs_to_onnx.py MODEL.json OUT.onnx")
    convert(sys.argv[1], sys.argv[2])
