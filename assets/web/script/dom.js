// Small helpers for building and showing elements.

export const $ = (id) => document.getElementById(id);

export function show(element, visible = true) {
  element.classList.toggle('d-none', !visible);
}

export function el(tag, attributes = {}, ...children) {
  const node = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes)) {
    if (value === undefined || value === null || value === false) continue;
    if (name === 'className') node.className = value;
    else if (name === 'text') node.textContent = value;
    else if (name.startsWith('on')) node.addEventListener(name.slice(2).toLowerCase(), value);
    else if (name === 'dataset') {
      for (const [key, entry] of Object.entries(value)) if (entry !== undefined) node.dataset[key] = entry;
    }
    else node.setAttribute(name, value === true ? '' : value);
  }
  for (const child of children) if (child !== null && child !== undefined) node.append(child);
  return node;
}
